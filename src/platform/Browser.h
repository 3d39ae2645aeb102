#pragma once
// The web browser's tabs as the program drives them (Google Chrome through its scripting on a
// Mac): bring the first tab whose address contains a text to the front, close the active tab, or
// read the active tab's address or title. Each request answers once, later, on the main thread, or
// never when the browser hangs; callers bound the wait themselves.

#include <cstdint>
#include <functional>
#include <string>

namespace varnok::platform {

struct BrowserReply {
    // focus: "found" or "none"; url and title: the text ("" without a window); closeTab: "".
    std::string value;
    std::int32_t error = 0;       // 0: it answered; else the browser's error number
    std::string message;          // the error's own text; empty when it gave none
};

class Browser {
public:
    static constexpr std::string_view bundleID = "com.google.Chrome";
    // The user has not let the program drive the browser.
    static constexpr std::int32_t notPermitted = -1743;

    enum class Request { focus, closeTab, url, title };

    virtual ~Browser() = default;
    // False where the program cannot drive the browser at all.
    virtual bool available() const = 0;
    // target: the text a tab's address must contain (focus only), matched as it is.
    virtual void ask(Request request, const std::string& target, std::function<void(const BrowserReply&)> done) = 0;
};

// Where nothing drives the browser.
class UnavailableBrowser final : public Browser {
public:
    bool available() const override { return false; }
    void ask(Request, const std::string&, std::function<void(const BrowserReply&)>) override {}
};

} // namespace varnok::platform
