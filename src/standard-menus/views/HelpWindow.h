#pragma once
// The help window: a rich-text browser that follows no link itself. Every navigation (the first
// load, a click, a redirect) goes through the link policy; pages and their pictures come through
// the platform's web requests, a file home's pages only from its own folder. When the help cannot
// be reached it shows the offline page, whose button opens the help in the browser.

#include "base/Subscription.h"
#include "standard-menus/HelpLinkPolicy.h"

#include <QTextBrowser>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace varnok {
namespace platform {
class Http;
class HttpCall;
class UserDefaults;
class Workspace;
} // namespace platform
} // namespace varnok

namespace varnok::StandardMenus {

class HelpWindow;

// Answers the document's pictures and style sheets from what the window fetched.
class HelpBrowser final : public QTextBrowser {
public:
    explicit HelpBrowser(HelpWindow& window);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    HelpWindow& window_;
};

class HelpWindow final : public QWidget {
public:
    struct Services {
        platform::Http* http = nullptr;
        platform::Workspace* workspace = nullptr;
        platform::UserDefaults* defaults = nullptr;
    };

    static constexpr const char* frameKey = "StandardMenusHelp";
    static constexpr double pageTimeout = 20;

    // url: the prepared home. An empty title gives "ヘルプ".
    HelpWindow(const std::string& url, const std::string& title, Services services);
    ~HelpWindow() override;

    const HelpLinkPolicy& policy() const { return policy_; }
    // The page shown ("" for the offline page or nothing yet), and whether the offline page is up.
    const std::string& page() const { return page_; }
    bool showsOffline() const { return offline_; }
    // Whether a page is on its way.
    bool loading() const { return bool(call_); }
    QTextBrowser& browser() { return *browser_; }

    // A navigation of that kind to url, resolved against the page shown.
    void navigate(const std::string& url, StandardMenus::NavigationKind kind);

    // Called when a page has loaded or failed (for the snapshot, and tests).
    std::function<void()> settled;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class HelpBrowser;
    void load(const std::string& url);
    void showPage(const std::string& body, bool html, const std::string& url);
    void showOffline();
    void settle();
    QVariant resource(int type, const QUrl& name);
    void fetchResource(const std::string& url, int type);
    void restoreFrame();
    void saveFrame();

    Services services_;
    HelpLinkPolicy policy_;
    HelpBrowser* browser_;
    std::string page_;
    bool offline_ = false;
    bool restoring_ = true;
    std::shared_ptr<platform::HttpCall> call_;
    std::map<std::string, QByteArray> resources_;
    std::map<std::string, std::shared_ptr<platform::HttpCall>> fetching_;
    Subscription themed_;
};

} // namespace varnok::StandardMenus
