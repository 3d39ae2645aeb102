/*
 * Shows help pages in a window and decides for each address whether it is loaded, handed to the
 * browser or dropped. navigate resolves the address and asks the policy, load reads the file or
 * starts the request, and showPage or showOffline fills the browser and ends in settle. While a
 * page is parsed or laid out the browser asks resource for pictures and style sheets; those from
 * the web are fetched in the background and answered when asked for again. page_ is the base for
 * relative addresses throughout, so it has to match what is on screen.
 */
#include "standard-menus/views/HelpWindow.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/Url.h"
#include "look/Theme.h"
#include "platform/Http.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "standard-menus/views/StandardMenuItems.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace varnok::StandardMenus {

namespace {

constexpr std::size_t maxPageBytes = 8 * 1024 * 1024;

bool isWeb(const Url& url) { return url.scheme == "http" || url.scheme == "https"; }

bool looksLikeHtml(const std::string& contentType) {
    return contentType.empty() || contentType.find("html") != std::string::npos;
}

// The path lexically inside the folder may still lead out through a link.
bool reallyInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // The error_code overloads report a failure instead of throwing, and any failure counts as
    // outside. weakly_canonical resolves the links in the part of the path that exists.
    std::error_code ec;
    const auto f = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    const auto d = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    // The added slash keeps a sibling out: with the folder "/a/help", the file "/a/help2/x.html"
    // would otherwise pass the prefix test.
    const std::string fs = f.string(), ds = d.string() + "/";
    return fs.starts_with(ds);
}

// Used on both sides of a comparison, so two addresses differing only in their fragment come out
// equal. Text that does not parse is returned as it is.
std::string withoutFragment(const std::string& text) {
    auto url = Url::parse(text);
    if (!url) return text;
    url->fragment.reset();
    return url->text();
}

} // namespace

HelpBrowser::HelpBrowser(HelpWindow& window) : QTextBrowser(&window), window_(window) {
    // With both off a click only emits anchorClicked, which the window connects to navigate; the
    // browser would otherwise load the link itself, past the policy.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) { return window_.resource(type, name); }

HelpWindow::HelpWindow(const std::string& url, const std::string& title, Services services)
    : services_(services), policy_(url), browser_(new HelpBrowser(*this)) {
    setWindowTitle(QString::fromStdString(title.empty() ? L("ヘルプ") : title));
    setMinimumSize(420, 320);
    resize(760, 680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->document()->setDocumentMargin(12);
    QObject::connect(browser_, &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& link) { navigate(link.toString(QUrl::FullyEncoded).toStdString(), NavigationKind::link); });
    // The colours are written into the offline page's HTML, so a change of look has to build it
    // again. settled is called again as well.
    themed_ = Theme::onChange([this] {
        if (offline_) showOffline();
    });
    restoreFrame();
    // Until here saveFrame returned early, so the sizes set during construction could not
    // overwrite the stored frame.
    restoring_ = false;
    navigate(url, NavigationKind::other);
}

HelpWindow::~HelpWindow() {
    // The response callbacks capture this, so requests still running are cancelled before the
    // members they use are destroyed.
    if (call_) call_->cancel();
    for (auto& [url, call] : fetching_) call->cancel();
}

void HelpWindow::navigate(const std::string& asked, NavigationKind kind) {
    std::string url = asked;
    if (auto reference = Url::parse(asked)) {
        // With no page shown, as at the first load or on the offline page, a relative address is
        // resolved against the home instead. An address that does not parse goes to the policy
        // unchanged.
        const auto base = Url::parse(page_.empty() ? policy_.home() : page_);
        if (base && reference->scheme.empty()) url = base->resolved(*reference).text();
        // A jump within the page shown needs no load.
        if (!page_.empty() && reference->fragment && withoutFragment(url) == withoutFragment(page_) &&
            policy_.isInside(url)) {
            browser_->scrollToAnchor(QString::fromStdString(percentDecoded(*reference->fragment)));
            return;
        }
    }
    const NavigationDecision decision = policy_.decide(url, kind);
    switch (decision.verdict) {
    case NavigationDecision::Verdict::allow: load(url); break;
    case NavigationDecision::Verdict::openInBrowser:
        if (services_.workspace) services_.workspace->openURL(decision.url);
        break;
    case NavigationDecision::Verdict::cancel: break;
    }
}

void HelpWindow::load(const std::string& text) {
    // A newer load supersedes the one under way, which then shows nothing.
    if (call_) std::exchange(call_, nullptr)->cancel();
    // The map is swapped out before the loop, so an erase on fetching_ made meanwhile cannot
    // disturb the iteration. Clearing resources_ next means each load fetches its web pictures and
    // style sheets afresh.
    for (auto& [u, call] : std::exchange(fetching_, {})) call->cancel();
    resources_.clear();
    const auto url = Url::parse(text);
    if (url && url->scheme == "about") return showPage({}, true, text);
    if (url && url->isFile()) {
        // A file home shows nothing when its page cannot be read.
        const std::filesystem::path path = url->decodedPath();
        const auto home = Url::parse(policy_.home());
        // Both tests are needed: the policy judges the address as text, reallyInside the place on
        // disk after links are resolved. The folder allowed is the one that holds the home page.
        if (!policy_.mayRead(text) || !home || !reallyInside(path, std::filesystem::path(home->decodedPath()).parent_path()))
            return settle();
        try {
            showPage(readFile(path), true, text);
        } catch (const FileError&) {
            settle();
        }
        return;
    }
    if (!url || !isWeb(*url) || !services_.http) return showOffline();
    platform::HttpRequest request;
    request.url = text;
    request.timeout = pageTimeout;
    request.maxBytes = maxPageBytes;
    // A redirect is a navigation the user did not ask for: it may stay inside the help only.
    request.allowRedirect = [policy = policy_](const std::string& to) {
        return policy.decide(to, NavigationKind::redirect).verdict == NavigationDecision::Verdict::allow;
    };
    call_ = services_.http->get(request, [this](const platform::HttpResponse& response) {
        // Dropped before anything is shown, so loading() is already false when settled runs.
        call_.reset();
        if (response.failure == platform::HttpResponse::Failure::redirectRefused) return settle();
        if (response.failed()) return showOffline();
        // An error status shows the server's own page, as a browser would.
        showPage(response.body, looksLikeHtml(response.contentType), response.finalURL);
    });
}

void HelpWindow::showPage(const std::string& body, bool html, const std::string& url) {
    offline_ = false;
    // page_ and the base URL are set before setHtml, because parsing can call resource at once,
    // and that resolves names against page_.
    page_ = url;
    browser_->document()->setBaseUrl(QUrl(QString::fromStdString(url)));
    if (html) browser_->setHtml(QString::fromStdString(body));
    else browser_->setPlainText(QString::fromStdString(body));
    if (auto parsed = Url::parse(url); parsed && parsed->fragment)
        browser_->scrollToAnchor(QString::fromStdString(percentDecoded(*parsed->fragment)));
    settle();
}

void HelpWindow::showOffline() {
    // A file home never gets the offline page; the browser keeps what it showed before.
    if (policy_.homeIsFile()) return settle();
    offline_ = true;
    // With page_ empty, resource answers nothing and navigate falls back to the home as its base.
    page_.clear();
    browser_->document()->setBaseUrl(QUrl());
    browser_->setHtml(QString::fromStdString(
        offlinePage(Theme::look() == Look::dark,
                    {L("ヘルプを読み込めませんでした"), L("インターネットにつながっているか確認してください。"), L("ブラウザで開く")})));
    settle();
}

void HelpWindow::settle() {
    if (settled) settled();
}

// Returns at once in every case: file data directly, web data only if it has already arrived. An
// empty answer stands for refused, unreadable or still on its way.
QVariant HelpWindow::resource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource) return {};
    const auto reference = Url::parse(name.toString(QUrl::FullyEncoded).toStdString());
    const auto base = Url::parse(page_);
    if (!reference || !base) return {};
    const Url url = base->resolved(*reference);
    const std::string text = url.text();
    QByteArray bytes;
    if (url.isFile()) {
        const auto home = Url::parse(policy_.home());
        // The same two tests as for a page, so a picture or style sheet cannot come from outside
        // the home's folder either.
        if (!policy_.mayRead(text) || !home ||
            !reallyInside(url.decodedPath(), std::filesystem::path(home->decodedPath()).parent_path()))
            return {};
        try {
            const std::string data = readFile(url.decodedPath());
            bytes = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        } catch (const FileError&) {
            return {};
        }
    } else if (isWeb(url)) {
        const auto it = resources_.find(text);
        if (it == resources_.end()) {
            fetchResource(text, type);
            return {};
        }
        bytes = it->second;
    } else {
        return {};
    }
    if (type == QTextDocument::StyleSheetResource) return QString::fromUtf8(bytes);
    return bytes;
}

void HelpWindow::fetchResource(const std::string& url, int type) {
    // A picture used several times on a page shares one request. A failed one is not remembered,
    // so the next time it is asked for it is requested again.
    if (!services_.http || fetching_.contains(url)) return;
    platform::HttpRequest request;
    request.url = url;
    request.timeout = pageTimeout;
    request.maxBytes = maxPageBytes;
    fetching_[url] = services_.http->get(request, [this, url, type](const platform::HttpResponse& response) {
        fetching_.erase(url);
        // Unlike a page, a resource with an error status is dropped: the server's error text is no
        // use as a picture or style sheet.
        if (response.failed() || response.status >= 400) return;
        resources_[url] = QByteArray(response.body.data(), static_cast<qsizetype>(response.body.size()));
        QTextDocument* doc = browser_->document();
        if (type == QTextDocument::StyleSheetResource) {
            // The style sheet is read when the page is parsed: parse it again.
            const QString html = doc->toHtml();
            const int at = browser_->verticalScrollBar()->value();
            browser_->setHtml(html);
            browser_->verticalScrollBar()->setValue(at);
        } else {
            // Marking the whole document as changed lays it out again; the picture is then asked
            // for once more and found in resources_.
            doc->markContentsDirty(0, doc->characterCount());
        }
    });
}

void HelpWindow::restoreFrame() {
    const auto stored = services_.defaults ? services_.defaults->dictionary(frameKey) : std::nullopt;
    auto number = [&](const char* key) -> std::optional<int> {
        if (!stored || !stored->is_object() || !stored->contains(key) || !(*stored)[key].is_number()) return std::nullopt;
        const double v = (*stored)[key].get<double>();
        // Written as a negated range so that NaN is refused too. The bound also keeps the
        // conversion to int within range.
        if (!(v > -100000 && v < 100000)) return std::nullopt;
        return static_cast<int>(v);
    };
    const auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
    // All four numbers must be usable, or the stored frame is ignored as a whole. A stored width
    // of 100 is raised to the minimum of 420.
    if (x && y && w && h && *w > 0 && *h > 0) {
        setGeometry(*x, *y, std::max(*w, minimumWidth()), std::max(*h, minimumHeight()));
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without a stored frame the window keeps its default size and is centered in the part of
        // the primary screen that is free of docks and bars.
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void HelpWindow::saveFrame() {
    if (restoring_ || !services_.defaults) return;
    const QRect g = geometry();
    services_.defaults->setDictionary(frameKey, Json{{"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}});
}

void HelpWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves before the window is on screen are not the user's, so they are not stored.
    if (isVisible()) saveFrame();
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) saveFrame();
}

void HelpWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    saveFrame();
}

} // namespace varnok::StandardMenus
