#pragma once
// Where the Help menu's page comes from and how the bug-report item reports. The menus that use
// these are built elsewhere; the namespace stays open for them.

#include <string>
#include <utility>

namespace varnok::StandardMenus {

struct Help {
    enum class Kind {
        web,       // value: the page's URL, shown in the help window
        bundled,   // value: an HTML page's name, without extension, among the resources
    };
    Kind kind = Kind::web;
    std::string value;

    static Help web(std::string url) { return {Kind::web, std::move(url)}; }
    static Help bundled(std::string page) { return {Kind::bundled, std::move(page)}; }

    bool operator==(const Help&) const = default;
};

struct Report {
    enum class Kind {
        web,    // value: the report form's URL, opened in the browser
        mail,   // value: the address a new mail goes to
        copy,   // value: the text shown once the report has been copied to the pasteboard
    };
    Kind kind = Kind::web;
    std::string value;

    static Report web(std::string url) { return {Kind::web, std::move(url)}; }
    static Report mail(std::string address) { return {Kind::mail, std::move(address)}; }
    static Report copy(std::string confirmation) { return {Kind::copy, std::move(confirmation)}; }

    bool operator==(const Report&) const = default;
};

} // namespace varnok::StandardMenus
