/*
 * Carries out macro steps on the desktop. The dispatcher picks a coroutine or a short inline
 * action by the step's kind, and a pause or a wait after it lets the desktop settle before the
 * next step. Placeholders are expanded when the step runs, so a variable filled by a browser step
 * can feed a later one. A file, application or tab that isn't there goes into the run's missing
 * list and the step ends quietly; other failures are thrown as MacroStepError. An image click
 * loops through screenshots until the picture turns up, and a tab that isn't open falls back to
 * opening its page.
 */
#include "macro/MacroDesktop.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "launcher/StepRunner.h"
#include "macro/MacroKinds.h"
#include "macro/MacroWindowRun.h"
#include "palette/KeyPalette.h"
#include "platform/AppDirectory.h"
#include "platform/Browser.h"
#include "platform/Events.h"
#include "platform/FileInfo.h"
#include "platform/Images.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/ScreenCapture.h"
#include "platform/SystemTools.h"
#include "window/MenuSelect.h"
#include "window/WindowArranger.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace varnok {

using K = MacroStep::Kind;
using platform::Point;

namespace {

constexpr double pagesPause = 0.5;
constexpr double filePause = 0.3;
// Together with appPoll this bounds the wait for an application to come to the front: 50 polls of
// 0.1 s, about 5 seconds.
constexpr int appPolls = 50;
constexpr double appPoll = 0.1;
constexpr double placePause = 0.1;
constexpr double keyPause = 0.08;
constexpr double menuPause = 0.15;
constexpr double afterPause = 0.15;   // after a window operation and a click
constexpr double foundPause = 0.3;

// A web address, read as the palettes read one, with its scheme: letters first, then letters,
// digits, "+", "-" or ".", a colon and something after it.
bool hasScheme(std::string_view url) {
    if (!formsURL(url)) return false;
    const auto colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        // The cast matters: the cctype functions are undefined for negative values, which a plain
        // char holding a non-ASCII byte can have.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return isValidUtf8(url);
}

std::optional<std::string> readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // Only a read error counts as failure. An empty file sets the fail bit on out, not on in, and
    // so comes back as an empty string.
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

} // namespace

MacroDesktopServices MacroDesktopServices::over(const platform::Platform& p) {
    // steps, menus and arranger stay null here. The caller must set menus and arranger before a
    // menu, window placing or opening step runs; without steps, key and text steps type nothing.
    MacroDesktopServices s;
    s.scheduler = p.scheduler;
    s.workspace = p.workspace;
    s.ax = p.axWindows;
    s.screens = p.screens;
    s.events = p.eventPost;
    s.apps = p.apps;
    s.fileInfo = p.fileInfo;
    s.images = p.images;
    s.capture = p.screenCapture;
    s.browser = p.browser;
    s.tools = p.systemTools;
    // The simulated desktop's windows carry pids of its own, which a real one could equal.
    if (!p.macDesktop && p.processes) s.processPid = std::int32_t(p.processes->ownId());
    return s;
}

MacroDesktop::MacroDesktop(MacroDesktopServices services, MacroRunner& runner) : s_(std::move(services)), runner_(runner) {}

// Built anew for each use from the borrowed services, so ax, workspace and screens must be set.
MacroWindowOp MacroDesktop::ops() const { return MacroWindowOp(*s_.ax, *s_.workspace, *s_.screens); }

bool MacroDesktop::running(std::string_view bundleID) const {
    for (const auto& a : s_.workspace->runningApplications())
        if (platform::sameApp(a.bundleID, bundleID)) return true;
    return false;
}

Task<void> MacroDesktop::run(const MacroStep& step, MacroRun& run) {
    Scheduler& clock = *s_.scheduler;
    switch (step.kind) {
    case K::openPages: co_await openPages(step, run); break;
    case K::openFile: co_await openFile(step, run); break;
    case K::openApp: co_await openApp(step, run); break;
    case K::placeWindow: {
        // With no application in front nothing is placed, yet the step still succeeds after its
        // pause.
        if (const auto front = s_.workspace->frontmostBundleID()) s_.arranger->place(*front, step.spot, step.dx, step.dy);
        co_await sleep(clock, placePause, run.cancel);
        break;
    }
    case K::key:
        if (step.key && s_.steps) s_.steps->press(*step.key, true);
        co_await sleep(clock, keyPause, run.cancel);
        break;
    case K::text:
        if (s_.steps) co_await s_.steps->paste(runner_.x(step.text, run), true, run.cancel);
        break;
    case K::menu: co_await menu(step, run); break;
    case K::windowOp:
        MacroWindowRun::run(ops(), step, s_.ownBundleID);
        co_await sleep(clock, afterPause, run.cancel);
        break;
    case K::click:
        co_await click(step, run);
        co_await sleep(clock, afterPause, run.cancel);
        break;
    case K::chromeTab: co_await browser(step, run); break;
    // A kind without a case above fails the step aloud, naming it, instead of passing as done.
    default: throw MacroStepError(L("「%@」の手順は、このビルドではまだ動かせません", label(step.kind)));
    }
}

Task<void> MacroDesktop::openPages(const MacroStep& step, MacroRun& run) {
    Scheduler& clock = *s_.scheduler;
    std::vector<std::string> urls;
    for (const std::string& u : step.urls) {
        // Expansion comes before the check, so a placeholder may supply the whole address. Entries
        // that still have no scheme are dropped without a note in the missing list.
        std::string url = trimSpaces(runner_.x(u, run));
        if (hasScheme(url)) urls.push_back(std::move(url));
    }
    if (urls.empty()) co_return;
    const std::string browserID(chrome);
    const auto browserPath = s_.apps->applicationPath(chrome);
    // Without Chrome the addresses go one by one to the system, which picks the browser. There is
    // no known window to watch then, so a fixed pause stands in for the wait.
    if (!browserPath) {
        for (const std::string& url : urls) s_.workspace->openURL(url);
        co_await sleep(clock, pagesPause, run.cancel);
        co_return;
    }
    // Read before anything is opened: waitForChange compares against it, and a title read later
    // could already be the new page's.
    const auto before = s_.arranger->focusedTitle(browserID);
    platform::OpenOptions options;
    options.activate = true;
    if (step.newWindow) {
        // On macOS, launch arguments reach only a newly started process. When Chrome is already
        // up, a new instance is asked for so that "--new-window" and the addresses arrive.
        options.newInstance = running(chrome);
        options.arguments.push_back("--new-window");
        options.arguments.insert(options.arguments.end(), urls.begin(), urls.end());
        s_.workspace->openApplication(*browserPath, options, {});
        co_await s_.arranger->waitForChange(browserID, before);
    } else {
        s_.workspace->open(urls, *browserPath, options, {});
        co_await s_.arranger->waitForChange(browserID, std::nullopt);
    }
}

Task<void> MacroDesktop::openFile(const MacroStep& step, MacroRun& run) {
    const std::string path = PaletteRunner::expand(runner_.x(step.path, run), s_.home);
    std::error_code ec;
    // With the error code, a path that can't be examined yields a status that doesn't exist
    // instead of an exception, and ends up as missing below. The list gets the path as the step
    // has it, placeholders included.
    const auto status = std::filesystem::status(path, ec);
    if (path.empty() || !std::filesystem::exists(status)) {
        run.missing.push_back(step.path);
        co_return;
    }
    s_.workspace->openURL(path);
    // A folder opens in Finder, whose window title can be waited for. Which application takes
    // another file isn't known here, so that case gets a fixed pause.
    if (std::filesystem::is_directory(status))
        co_await s_.arranger->waitForTitle(std::string(finder), s_.fileInfo->displayName(path));
    else
        co_await sleep(*s_.scheduler, filePause, run.cancel);
}

Task<void> MacroDesktop::openApp(const MacroStep& step, MacroRun& run) {
    std::optional<std::filesystem::path> location;
    // An explicit path wins over the bundle identifier, which is looked up only when the path is
    // empty.
    if (!step.appPath.empty()) location = std::filesystem::path(step.appPath);
    else if (step.bundleID) location = s_.apps->applicationPath(*step.bundleID);
    if (!location || !s_.apps->exists(*location)) {
        const std::string name = step.appName();
        run.missing.push_back(name.empty() ? L("アプリ") : name);
        co_return;
    }
    platform::OpenOptions options;
    options.activate = true;
    s_.workspace->openApplication(*location, options, {});
    // Without an identifier in the step, the bundle's own is read, so that the wait below has
    // something to compare with.
    const std::optional<std::string> expected = step.bundleID ? step.bundleID : s_.fileInfo->bundleIdentifier(*location);
    const auto arrived = [&] {
        const auto front = s_.workspace->frontmostBundleID();
        // sameApp needs both values. If one is absent the plain comparison holds only when both
        // are, so an unknown identifier with some application in front waits out the polls.
        return front && expected ? platform::sameApp(*front, *expected) : front == expected;
    };
    // Running out of polls is no failure: the run goes on with whatever is in front.
    for (int i = 0; i < appPolls && !arrived(); ++i) co_await sleep(*s_.scheduler, appPoll, run.cancel);
}

Task<void> MacroDesktop::menu(const MacroStep& step, MacroRun& run) {
    const auto front = s_.workspace->frontmostApplication();
    if (!front) co_return;
    std::optional<std::string> failure;
    try {
        // The process is fixed before the press leaves the main thread. A menu failure is turned
        // into a MacroStepError with the same text, and the pause follows only a successful press.
        co_await s_.menus->pressOffMain(step.menu, front->pid);
    } catch (const MenuSelect::Failure& f) {
        failure = f.what();
    }
    if (failure) throw MacroStepError(*failure);
    co_await sleep(*s_.scheduler, menuPause, run.cancel);
}

Point MacroDesktop::point(const MacroStep& step) const {
    // In "screen" mode the step's offsets are global coordinates already. Otherwise they count
    // from the front window's top-left corner: a window at (100, 50) with offsets 20 and 30 gives
    // (120, 80).
    if (step.mode == "screen") return {double(step.dx), double(step.dy)};
    const MacroWindowOp o = ops();
    const auto window = o.frontWindow();
    const auto frame = window ? o.frame(*window) : std::nullopt;
    if (!frame) throw MacroStepError(L("前にあるウインドウが見つかりませんでした"));
    return {frame->x + step.dx, frame->y + step.dy};
}

Task<void> MacroDesktop::click(const MacroStep& step, MacroRun& run) {
    Point at;
    if (step.mode == "image") at = co_await find(step.path, imageSeconds, run.cancel);
    else at = point(step);
    platform::Event moved;
    moved.type = platform::EventType::mouseMoved;
    moved.location = at;
    // The pointer is moved first, so that what lies under the point sees it arrive before the
    // button goes down.
    s_.events->post(moved, platform::PostLocation::hid);
    // Any count below 2 is a single click and any above 2 a double one. A double click posts down
    // and up with click state 1, then down and up with 2, which is how macOS tells it from two
    // single clicks.
    const int n = step.clicks >= 2 ? 2 : 1;
    for (int i = 1; i <= n; ++i)
        for (auto type : {platform::EventType::leftMouseDown, platform::EventType::leftMouseUp}) {
            platform::Event e;
            e.type = type;
            e.location = at;
            e.clickState = i;
            s_.events->post(e, platform::PostLocation::hid);
        }
}

MacroDesktop::Pick MacroDesktop::pick() const {
    if (s_.screens->displays().empty()) return {"screen", 0, 0};
    const Point p = s_.events->pointerLocation();
    for (const auto& w : s_.ax->onScreenWindows()) {
        // Skips windows outside the normal layer, the program's own under either pid, and those
        // without bounds or not under the pointer. The first one left in the list's order wins.
        if (w.layer != 0 || w.ownerPid == s_.ownPid || (s_.processPid && w.ownerPid == s_.processPid) || !w.bounds ||
            !w.bounds->contains(p))
            continue;
        // The reverse of point(): a pointer at (130.7, 90.2) over a window at (100, 50) is stored
        // as 30 and 40, the fractions cut off.
        return {"window", static_cast<int>(std::trunc(p.x - w.bounds->x)), static_cast<int>(std::trunc(p.y - w.bounds->y))};
    }
    return {"screen", static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y))};
}

bool MacroDesktop::permitted() const { return s_.capture && s_.capture->permitted(); }

MacroDesktop::Shot MacroDesktop::captureMain() const {
    if (!permitted())
        throw MacroStepError(L("画面収録の許可がありません。システム設定の「プライバシーとセキュリティ」→「画面収録とシステムオーディオ録音」で、Varnok をオンにしてください"));
    std::string error;
    const auto listed = s_.capture->displays(error);
    if (!listed) throw MacroStepError(error);
    const auto main = s_.screens->mainDisplay();
    const platform::CaptureDisplay* display = nullptr;
    for (const auto& d : *listed)
        if (main && d.id == main->id) display = &d;
    // The main display is matched by id; if it isn't among those that can be captured, the first
    // listed one is used.
    if (!display && !listed->empty()) display = &listed->front();
    if (!display) throw MacroStepError(L("画面が見つかりませんでした"));
    const auto screens = s_.screens->displays();
    const double scale = screens.empty() ? 2.0 : screens.front().scale;
    // The frame is in points and the capture in pixels: 1440 points at scale 2 ask for 2880
    // pixels.
    const auto width = static_cast<std::int64_t>(display->frame.width * scale);
    const auto height = static_cast<std::int64_t>(display->frame.height * scale);
    auto picture = s_.capture->capture(display->id, s_.ownPid, width, height, error);
    if (!picture) throw MacroStepError(error);
    return {std::move(*picture), scale, {display->frame.x, display->frame.y}};
}

Task<Point> MacroDesktop::find(std::string path, double seconds, CancelToken cancel) {
    Scheduler& clock = *s_.scheduler;
    std::optional<GrayImage> templ;
    if (const auto bytes = readWhole(PaletteRunner::expand(path, s_.home)))
        if (const auto picture = s_.images->decode(*bytes)) templ = GrayImage::from(*picture);
    // An unreadable or undecodable template fails at once, before any screenshot, since retrying
    // couldn't help.
    if (!templ) throw MacroStepError(L("探す画像を読めませんでした: %@", path));
    auto shared = std::make_shared<const GrayImage>(std::move(*templ));
    const double deadline = clock.now() + seconds;
    std::optional<std::int64_t> lastScore;
    for (;;) {
        Shot shot = captureMain();
        if (auto gray = GrayImage::from(shot.picture)) {
            auto screen = std::make_shared<GrayImage>(std::move(*gray));
            // The job holds both images through shared pointers, so the pixels outlive this
            // coroutine's frame if it is cancelled while the queue still matches.
            std::function<std::optional<MacroImage::Match>()> job = [screen, shared] {
                return MacroImage::match(*screen, *shared);
            };
            const auto found = co_await onQueue<std::optional<MacroImage::Match>>(clock, "macro-image", std::move(job), cancel);
            // A lower score is a closer match. The center goes from pixels to points and is then
            // shifted by the display's corner: a match at x 200 with a template 40 wide at scale 2
            // and origin 0 gives (200 + 20) / 2 = 110.
            if (found && found->score <= MacroImage::threshold)
                co_return Point{shot.origin.x + (found->x + shared->w * 0.5) / shot.scale,
                                shot.origin.y + (found->y + shared->h * 0.5) / shot.scale};
            lastScore = found ? std::optional(found->score) : std::nullopt;
        }
        // Checked after the attempt, so even a limit of 0 seconds gets one look at the screen. The
        // error shows the last attempt's score, or "-" if that one had none.
        if (clock.now() >= deadline)
            throw MacroStepError(L("画面に画像が見つかりませんでした（いちばん近いものの差 %@）",
                                   lastScore ? std::to_string(*lastScore) : std::string("-")));
        co_await sleep(clock, imageRetry, cancel);
    }
}

Task<std::optional<std::string>> MacroDesktop::captureRegion(CancelToken cancel) {
    std::error_code ec;
    std::filesystem::create_directories(folder(), ec);
    const std::filesystem::path target = folder() / (toUpperFull(Uuid::random().string()).substr(0, 8) + ".png");
    // The program's own windows are hidden, with a moment to vanish, so they don't cover what the
    // user wants to cut.
    s_.workspace->hideOwn();
    try {
        co_await sleep(*s_.scheduler, 0.4, cancel);
    } catch (const Cancelled&) {
        // A cancelled wait still cuts the picture.
    }
    platform::SystemTools* tools = s_.tools;
    std::function<void(std::function<void(platform::ToolResult)>)> start = [tools, target](auto reply) {
        tools->start("/usr/sbin/screencapture", {"-i", "-x", "-r", target.string()},
                     [reply](const platform::ToolResult& r) { reply(r); });
    };
    // Neither a time limit nor the cancel token is passed: the user may take as long as they like
    // over the selection.
    const auto result = co_await completion<platform::ToolResult>(*s_.scheduler, std::move(start));
    s_.workspace->activateOwn();
    // The file decides whether something was cut: when the user backs out of the selection, none
    // is written.
    if (!result || !result->started || !std::filesystem::exists(target, ec)) co_return std::nullopt;
    const std::string full = target.string();
    const std::string home = s_.home;
    // The character after the home folder must be a slash, so with home "/Users/a" the path
    // "/Users/a/x.png" becomes "~/x.png" while "/Users/ab/x.png" stays whole.
    if (!home.empty() && full.size() > home.size() && full.compare(0, home.size(), home) == 0 &&
        (full[home.size()] == '/' || home.back() == '/'))
        co_return "~" + full.substr(home.back() == '/' ? home.size() - 1 : home.size());
    co_return full;
}

Task<std::string> MacroDesktop::ask(int request, std::string target, CancelToken cancel) {
    platform::Browser* b = s_.browser;
    const auto r = static_cast<platform::Browser::Request>(request);
    std::function<void(std::function<void(platform::BrowserReply)>)> start = [b, r, target](auto reply) {
        b->ask(r, target, [reply](const platform::BrowserReply& answer) { reply(answer); });
    };
    // An empty result means no reply came within browserTimeout. A refused permission gets its own
    // message, telling the user which setting to change; other errors show their text, or their
    // number if there is none.
    const auto answer = co_await completion<platform::BrowserReply>(*s_.scheduler, std::move(start), browserTimeout, cancel);
    if (!answer) throw MacroStepError(L("Chrome を操作できませんでした（%@）", L("応答がありません")));
    if (answer->error == platform::Browser::notPermitted)
        throw MacroStepError(L("Chrome を操作する許可がありません。システム設定の「プライバシーとセキュリティ」→「オートメーション」で、Varnok の Google Chrome をオンにしてください"));
    if (answer->error != 0)
        throw MacroStepError(L("Chrome を操作できませんでした（%@）",
                               answer->message.empty() ? std::to_string(answer->error) : answer->message));
    co_return answer->value;
}

Task<void> MacroDesktop::browser(const MacroStep& step, MacroRun& run) {
    using R = platform::Browser::Request;
    const MacroBrowser::Mode mode = MacroBrowser::mode(step);
    const bool up = running(chrome);
    // Matters only while Chrome runs. When it doesn't, no mode here has to talk to it: closing
    // does nothing, reading gives an empty value, and focusing goes on to open the page.
    if (up && (!s_.browser || !s_.browser->available()))
        throw MacroStepError(L("この環境では Chrome を操作できません"));
    switch (mode) {
    case MacroBrowser::Mode::close:
        if (up) co_await ask(int(R::closeTab), {}, run.cancel);
        co_return;
    case MacroBrowser::Mode::url:
    case MacroBrowser::Mode::title: {
        std::string value;
        if (up) value = co_await ask(int(mode == MacroBrowser::Mode::url ? R::url : R::title), {}, run.cancel);
        // Assigned even when Chrome isn't running, so a value left from an earlier step doesn't
        // linger.
        run.vars[step.varName] = std::move(value);
        co_return;
    }
    case MacroBrowser::Mode::focus: break;
    }
    const std::string target = trimWhitespace(runner_.x(step.text, run));
    std::string found;
    if (up) found = co_await ask(int(R::focus), target, run.cancel);
    if (found == "found") {
        co_await sleep(*s_.scheduler, foundPause, run.cancel);
        co_return;
    }
    // Text that isn't an address can't be opened as a page. It is noted as a missing tab here,
    // because openPages would drop it without a word.
    if (!hasScheme(target)) {
        run.missing.push_back(L("タブ「%@」", target));
        co_return;
    }
    // The interpreter's own openPages, with the current step left as it is.
    MacroStep open = MacroStep::make(K::openPages);
    open.urls = {target};
    co_await openPages(open, run);
}

} // namespace varnok
