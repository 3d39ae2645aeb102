#pragma once
// Which addresses the help window shows itself and which go to the browser: the pages below the
// help's home stay in the window, a link the user clicks elsewhere opens in the browser, and any
// other navigation that leaves the help (a redirect, a form) is stopped. Also the help page among
// the resources, and the page shown when the help cannot be reached.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::StandardMenus {

enum class NavigationKind {
    link,       // the user clicked a link
    redirect,   // the server sent the page on elsewhere
    other,      // the first load, a form, a reload
};

struct NavigationDecision {
    enum class Verdict { allow, cancel, openInBrowser };
    Verdict verdict = Verdict::cancel;
    // What the browser gets, for openInBrowser.
    std::string url;
    bool operator==(const NavigationDecision&) const = default;
};

class HelpLinkPolicy {
public:
    // The scheme of the offline page's button: it opens the home in the browser.
    static constexpr const char* openInBrowserScheme = "standardmenus-open";

    // home: the page the window opened on, prepared.
    explicit HelpLinkPolicy(std::string home) : home_(std::move(home)) {}
    const std::string& home() const { return home_; }
    bool homeIsFile() const;

    // A web help page carries "app=1" unless it names "app" already; an address that does not
    // parse stays as it is.
    static std::string prepared(const std::string& url);
    // Without any "app" item, and without "?" when no item remains.
    static std::string forBrowser(const std::string& url);

    bool isInside(const std::string& url) const;
    // An empty url is a navigation without an address.
    NavigationDecision decide(const std::string& url, NavigationKind kind) const;
    // A file page is read only from the home's own folder.
    bool mayRead(const std::string& fileURL) const;

private:
    std::string home_;
};

// The file (name with ".html") among the resources' top-level .html files that the bundled help
// page `name` means: the name as given, else the first whose name, percent-decoded or as it is,
// composes (NFC) to the composed name. None when no file matches.
std::optional<std::string> bundledPage(const std::string& name, const std::vector<std::string>& htmlFiles);

// The line logged when no file matches.
std::string missingPageLine(const std::string& name);

std::string htmlEscaped(std::string_view text);

struct OfflineTexts {
    std::string heading = "ヘルプを読み込めませんでした";
    std::string message = "インターネットにつながっているか確認してください。";
    std::string button = "ブラウザで開く";
};

// The page shown when the help cannot be reached, in the light or the dark look; its texts are
// escaped, so a translation holding "<" or "&" shows as written.
std::string offlinePage(bool dark, const OfflineTexts& texts);

} // namespace varnok::StandardMenus
