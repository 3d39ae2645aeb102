/*
 * Finds a menu item by walking a path of titles down from an application's menu bar, and reads
 * whole menus into a tree. find resolves the path, press adds the enabled check and the action,
 * and both report trouble by throwing Failure. The instance methods wrap these blocking calls in
 * offMain jobs. A Failure is caught inside the job and carried back in a shared result, to be
 * logged or to be thrown again in the awaiting coroutine.
 */
#include "window/MenuSelect.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "platform/Sound.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <memory>

namespace varnok {

using platform::AXElement;
namespace AXName = platform::AXName;

namespace {

std::string describe(MenuSelect::Failure::Kind kind, const std::string& title, std::int32_t code) {
    using K = MenuSelect::Failure::Kind;
    switch (kind) {
    case K::notFound: return L("メニューに「%@」が見つかりませんでした", title);
    case K::disabled: return L("メニューの「%@」は、今は選べません", title);
    case K::pressFailed: return L("メニューの項目を押せませんでした（%@）", std::to_string(code));
    case K::noMenuBar: return L("アプリのメニューバーを読めませんでした（アクセシビリティの許可を確認してください）");
    }
    return {};
}

// A failed read gives an empty list, so callers can't tell it from an element without children.
std::vector<AXElement> children(platform::AXWindows& ax, AXElement e) {
    return ax.get<std::vector<AXElement>>(e, AXName::children).value_or(std::vector<AXElement>{});
}

std::string titleOf(platform::AXWindows& ax, AXElement e) {
    return ax.get<std::string>(e, AXName::title).value_or(std::string());
}

// The timeout goes on the application element before the first read, so that the menu bar request
// is already bound by it.
std::optional<AXElement> menuBarOf(platform::AXWindows& ax, std::int32_t pid) {
    const AXElement app = ax.application(pid);
    ax.setMessagingTimeout(app, MenuSelect::messagingTimeout);
    auto bar = ax.get<AXElement>(app, AXName::menuBar);
    if (!bar || !*bar) return std::nullopt;
    return bar;
}

// A submenu's items hang below a menu element of its own, hence the step through sub.front().
// Untitled children are dropped with anything below them, and depth 0 reads one level without
// looking further.
std::vector<MenuSelect::Node> entries(platform::AXWindows& ax, AXElement of, int depth) {
    std::vector<MenuSelect::Node> out;
    for (AXElement child : children(ax, of)) {
        MenuSelect::Node node;
        node.title = titleOf(ax, child);
        if (node.title.empty()) continue;
        if (depth > 0) {
            const auto sub = children(ax, child);
            if (!sub.empty()) node.children = entries(ax, sub.front(), depth - 1);
        }
        node.enabled = ax.get<bool>(child, AXName::enabled).value_or(true);
        node.id = Uuid::random();
        out.push_back(std::move(node));
    }
    return out;
}

std::string joinedPath(const std::vector<std::string>& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) (out += i ? " / " : "") += path[i];
    return out;
}

} // namespace

MenuSelect::Failure::Failure(Kind k, std::string t, std::int32_t c)
    : std::runtime_error(describe(k, t, c)), kind(k), title(std::move(t)), code(c) {}

// Works byte by byte, which leaves UTF-8 intact because an ASCII dot never occurs inside a longer
// sequence. "Save As..." and " save as…" both become "save as…".
std::string MenuSelect::normalize(std::string_view title) {
    std::string s;
    s.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        if (title.compare(i, 3, "...") == 0) {
            s += "…";
            i += 3;
        } else {
            s += title[i++];
        }
    }
    return toLowerFull(trimWhitespace(s));
}

// An exact match wins over prefixes, the first one among duplicates. Otherwise "save" against
// "Save As…" and "Save All" is ambiguous and gives none. An empty title is turned away early, as
// it would be a prefix of everything.
std::optional<std::size_t> MenuSelect::match(std::string_view sought, const std::vector<std::string>& titles) {
    const std::string want = normalize(sought);
    if (want.empty()) return std::nullopt;
    std::vector<std::string> forms;
    forms.reserve(titles.size());
    for (const std::string& t : titles) forms.push_back(normalize(t));
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (forms[i] == want) return i;
    std::optional<std::size_t> only;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (!forms[i].starts_with(want)) continue;
        if (only) return std::nullopt;
        only = i;
    }
    return only;
}

AXElement MenuSelect::find(platform::AXWindows& ax, const std::vector<std::string>& path, std::int32_t pid) {
    const auto bar = menuBarOf(ax, pid);
    if (!bar) throw Failure::noMenuBar();
    if (path.empty()) throw Failure::notFound({});
    AXElement current = *bar;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto items = children(ax, current);
        std::vector<std::string> titles;
        titles.reserve(items.size());
        // Untitled items keep an empty string here, so an index from match is also the index into
        // items.
        for (AXElement item : items) titles.push_back(titleOf(ax, item));
        const auto at = match(path[i], titles);
        if (!at) throw Failure::notFound(path[i]);
        if (i + 1 == path.size()) return items[*at];
        const auto sub = children(ax, items[*at]);
        // The item exists but opens nothing, so the failure names the next title, the one that
        // couldn't be reached.
        if (sub.empty()) throw Failure::notFound(path[i + 1]);
        current = sub.front();
    }
    throw Failure::notFound({});   // not reached: the last title returns
}

void MenuSelect::press(platform::AXWindows& ax, const std::vector<std::string>& path, std::int32_t pid) {
    const AXElement item = find(ax, path, pid);
    // An enabled state that can't be read counts as enabled, leaving the press itself to report a
    // refusal.
    if (!ax.get<bool>(item, AXName::enabled).value_or(true)) throw Failure::disabled(path.back());
    if (const std::int32_t code = ax.performCode(item, AXName::press); code != platform::AXResult::success)
        throw Failure::pressFailed(code);
}

std::vector<MenuSelect::Node> MenuSelect::tree(platform::AXWindows& ax, std::int32_t pid, int depth) {
    const auto bar = menuBarOf(ax, pid);
    if (!bar) return {};
    auto out = entries(ax, *bar, depth);
    if (!out.empty()) out.erase(out.begin());
    return out;
}

MenuSelect::MenuSelect(platform::AXWindows& ax, platform::Workspace& workspace, Scheduler& scheduler,
                       platform::Sound* sound, platform::SystemLog* log, std::string ownBundleID)
    : ax_(ax), workspace_(workspace), scheduler_(scheduler), sound_(sound), log_(log),
      queue_(std::move(ownBundleID) + ".menu-select") {}

// The process id is taken before the job is queued, so the press still goes to the application
// that was in front at the call if another comes forward meanwhile. The follow-up reaches log_ and
// sound_ through this, so the object must live until it has run.
void MenuSelect::pressInFront(const std::vector<std::string>& path) {
    const auto front = workspace_.frontmostApplication();
    if (!front) {
        if (sound_) sound_->beep();
        return;
    }
    auto failure = std::make_shared<std::optional<std::string>>();
    platform::AXWindows& ax = ax_;
    ax_.offMain(
        queue_,
        [&ax, path, pid = front->pid, failure] {
            try {
                press(ax, path, pid);
            } catch (const Failure& f) {
                *failure = f.what();
            }
        },
        [this, path, failure] {
            if (!*failure) return;
            if (log_) log_->write("Varnok: メニューを選べませんでした: " + **failure + "（" + joinedPath(path) + "）");
            if (sound_) sound_->beep();
        });
}

// Without a match, done runs before this returns; otherwise it runs as the offMain follow-up, so
// callers must cope with both orders.
void MenuSelect::treeAsync(const std::string& bundleID, std::function<void(std::vector<Node>)> done) {
    std::optional<std::int32_t> pid;
    for (const platform::RunningApp& app : workspace_.runningApplications())
        if (platform::sameApp(app.bundleID, bundleID)) {
            pid = app.pid;
            break;
        }
    if (!pid) {
        done({});
        return;
    }
    auto result = std::make_shared<std::vector<Node>>();
    platform::AXWindows& ax = ax_;
    ax_.offMain(
        queue_, [&ax, pid = *pid, result] { *result = tree(ax, pid, treeDepth); },
        [result, done = std::move(done)] { done(std::move(*result)); });
}

// Turns the callback pair of offMain into something to await. The job can't throw into the
// coroutine, so it stores the Failure, reply passes it on, and the coroutine throws a copy. path
// is taken by value, as the caller's vector may be gone once the coroutine is suspended.
Task<void> MenuSelect::pressOffMain(std::vector<std::string> path, std::int32_t pid) {
    using Outcome = std::optional<Failure>;
    platform::AXWindows& ax = ax_;
    std::function<void(std::function<void(Outcome)>)> start = [&ax, path, pid](std::function<void(Outcome)> reply) {
        auto failure = std::make_shared<Outcome>();
        ax.offMain(
            "menu-step",
            [&ax, path, pid, failure] {
                try {
                    press(ax, path, pid);
                } catch (const Failure& f) {
                    *failure = f;
                }
            },
            [failure, reply] { reply(*failure); });
    };
    const std::optional<Outcome> outcome = co_await completion<Outcome>(scheduler_, std::move(start));
    if (outcome && *outcome) throw Failure(**outcome);
}

} // namespace varnok
