// What a rule's target does when it fires, begins and ends, and the system actions.

#include "keyboard/KeyTap.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "platform/FileSystem.h"
#include "platform/SystemLog.h"
#include "platform/SystemTools.h"
#include "platform/Workspace.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace varnok {

namespace {

constexpr std::int64_t kReturn = 36;

// Clamps before narrowing, since a plain cast of 3000000000 would wrap to -1294967296 and turn the
// scroll around.
std::int32_t clampLines(std::int64_t amount) {
    // Beyond what a wheel event holds: the furthest it can go.
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, lo, hi));
}

} // namespace

// ---- SystemCorner --------------------------------------------------------------------------

bool SystemCorner::dockAvailable() const { return platform_.workspace && platform_.workspace->dockAvailable(); }

void SystemCorner::dock(const std::string& notification) {
    // dockAvailable also covers a missing workspace, so the pointer can be used after it.
    if (dockAvailable()) platform_.workspace->sendDockNotification(notification);
}

void SystemCorner::open(const std::string& appPath) {
    if (!platform_.workspace) return;
    platform_.workspace->openApplication(appPath, platform::OpenOptions{}, [](const platform::OpenResult&) {});
}

void SystemCorner::openApps() {
    // Tried in this order, and only the first one that exists is opened. With neither present, or
    // without a file system, nothing happens.
    for (const char* path : {"/System/Applications/Apps.app", "/System/Applications/Launchpad.app"}) {
        if (platform_.files && platform_.files->exists(path)) {
            open(path);
            return;
        }
    }
}

void SystemCorner::run(const std::string& path, const std::vector<std::string>& args) {
    if (platform_.systemTools) platform_.systemTools->start(path, args);
}

// ---- posting ---------------------------------------------------------------------------------

void KeyTap::postMarked(platform::Event event, platform::PostLocation location) {
    if (!platform_.eventPost) return;
    // The mark is what lets a tap of ours tell an event it sent from the user's own input, so it
    // has to be set before the post.
    event.sourceUserData = mark;
    platform_.eventPost->post(event, location);
}

void KeyTap::postKeyEvent(platform::EventType type, std::int64_t code, std::uint64_t f, std::int64_t keyboard) {
    if (!platform_.eventPost) return;
    if (keyEventOut_) {
        // The kept event is out while the poster calls back in: what is posted meanwhile gets its own.
        platform::Event own;
        own.type = type;
        own.keyCode = code;
        own.flags = f;
        own.keyboardType = keyboard;
        own.sourceUserData = mark;
        platform_.eventPost->post(own, platform::PostLocation::session);
        return;
    }
    // One kept event is filled in again for each key, so every field that differs between keys has
    // to be set here; one left out would keep the value of the key before.
    keyEvent_.type = type;
    keyEvent_.keyCode = code;
    keyEvent_.flags = f;
    keyEvent_.keyboardType = keyboard;
    keyEvent_.sourceUserData = mark;
    // The flag is up only during the post. A call that comes back in meanwhile takes the branch
    // above and so cannot change the event still being delivered, nor lower the flag.
    keyEventOut_ = true;
    platform_.eventPost->post(keyEvent_, platform::PostLocation::session);
    keyEventOut_ = false;
}

// Sends one half of a key press. begin and end use it for held keys, and each down needs its up
// with the same combination.
void KeyTap::postKey(const KeyCombo& c, bool down) {
    postKeyEvent(down ? platform::EventType::keyDown : platform::EventType::keyUp, c.keyCode, flags(c.modifiers));
}

// The down and then the up.
void KeyTap::sendCombo(const KeyCombo& c) {
    // The modifiers travel only as flags on the key's own events, with no separate presses for
    // them, and both halves carry the same flags.
    const std::uint64_t f = flags(c.modifiers);
    postKeyEvent(platform::EventType::keyDown, c.keyCode, f);
    postKeyEvent(platform::EventType::keyUp, c.keyCode, f);
}

void KeyTap::postClick(ClickButton button, bool down) {
    using platform::EventType;
    platform::Event e;
    // The location is read for each half, so a held button comes up where the pointer is by then,
    // not where it went down.
    if (platform_.eventPost) e.location = platform_.eventPost->pointerLocation();
    switch (button) {
    case ClickButton::left:
        e.type = down ? EventType::leftMouseDown : EventType::leftMouseUp;
        e.mouseButton = 0;
        break;
    case ClickButton::right:
        e.type = down ? EventType::rightMouseDown : EventType::rightMouseUp;
        e.mouseButton = 1;
        break;
    case ClickButton::middle:
    case ClickButton::back:
    case ClickButton::forward:
        e.type = down ? EventType::otherMouseDown : EventType::otherMouseUp;
        // Middle, back and forward share the same event types and are told apart by this number
        // alone: 2, 3 and 4, after 0 for left and 1 for right.
        e.mouseButton = button == ClickButton::middle ? 2 : button == ClickButton::back ? 3 : 4;
        break;
    }
    postMarked(std::move(e));
}

void KeyTap::postAux(std::int64_t keyType) {
    if (!platform_.eventPost) return;
    // One call is a full press: the down and the up go out in turn, and both the flags and data1
    // depend on which half it is.
    for (bool down : {true, false}) {
        platform::Event e;
        e.type = platform::EventType::systemDefined;
        e.flags = down ? 0xA00 : 0xB00;
        e.subtype = platform::MediaKey::auxSubtype;
        e.data1 = platform::MediaKey::data1(keyType, down);
        // Left unmarked: no tap of ours sees system-defined events.
        platform_.eventPost->post(e, platform::PostLocation::hid);
    }
}

void KeyTap::typeText(const std::string& text) {
    const TimePoint now = platform_.scheduler ? platform_.scheduler->now() : 0;
    // Expanded once, before the split into lines, so the whole text is based on a single time.
    // Without a scheduler that time is 0.
    const std::string expanded = RemapTarget::typedText(text, now);
    std::size_t start = 0;
    while (true) {
        // Each newline becomes a press of Return and the text between is typed. "ab\n\ncd" gives
        // "ab", Return, Return, "cd": the empty line types nothing but keeps its Return. Text that
        // ends in a newline ends with Return.
        const std::size_t nl = expanded.find('\n', start);
        const std::string_view line =
            std::string_view(expanded).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        for (const std::string& run : utf16Runs(line, 20)) {
            if (run.empty()) continue;
            platform::Event e;
            e.type = platform::EventType::keyDown;
            e.keyCode = 0;
            // The run travels as text on the event, and no flags are set so that it carries no
            // modifiers.
            e.flags = 0;
            e.unicodeText = run;
            // Passed as a copy because the up below reuses the event with the same text.
            postMarked(e);
            e.type = platform::EventType::keyUp;
            postMarked(std::move(e));
        }
        if (nl == std::string::npos) break;
        sendCombo(KeyCombo{static_cast<std::uint32_t>(kReturn), 0});
        start = nl + 1;
    }
}

// ---- fire, begin, end ------------------------------------------------------------------------

void KeyTap::fire(const RemapTarget& t) {
    const auto& h = links_.handoffs;
    switch (t.kind) {
    case RemapTargetKind::key:
        sendCombo(t.key);
        break;
    case RemapTargetKind::modifiers:
    case RemapTargetKind::none:
        break;
    case RemapTargetKind::sequence:
        for (const auto& k : t.keys) sendCombo(k);
        break;
    case RemapTargetKind::steps:
        if (links_.runSteps) {
            // The steps are copied, since the target may be gone when this runs, and the link is
            // tested again inside because it may have been cleared in between. The closures that
            // capture this go through guard_; the other deferred ones capture just the pointers
            // and values they need.
            later(guard_.wrap([this, steps = t.steps] {
                if (!links_.runSteps) return;
                // The log pointer is taken out here so that the completion callback, which may
                // come later still, does not need this.
                platform::SystemLog* log = platform_.log;
                links_.runSteps(steps, [log](const std::optional<std::string>& error) {
                    if (error && log) log->write("Varnok: キーと文字を送れませんでした: " + *error);
                });
            }));
        }
        break;
    case RemapTargetKind::heading:
        if (links_.toggleHeading) {
            later(guard_.wrap([this, level = t.amount] {
                if (!links_.toggleHeading) return;
                platform::SystemLog* log = platform_.log;
                links_.toggleHeading(level, [log](const std::optional<std::string>& error) {
                    if (error && log) log->write("Varnok: 見出しを切り替えられませんでした: " + *error);
                });
            }));
        }
        break;
    case RemapTargetKind::menu:
        if (h.menus) h.menus->pressInFront(t.menu);
        break;
    case RemapTargetKind::text:
        typeText(t.text);
        break;
    case RemapTargetKind::palette:
        // The id is copied out of the target, so the deferred call does not refer to t.
        if (t.palette && h.palettes) later([p = h.palettes, id = *t.palette] { p->toggle(id); });
        break;
    case RemapTargetKind::macro:
        // The run log shows what started the macro.
        if (t.macro && h.macros) later([m = h.macros, id = *t.macro] { m->run(id, L("キー")); });
        break;
    case RemapTargetKind::macroFinder:
        if (h.macroFinder) later([f = h.macroFinder] { f->toggle(); });
        break;
    case RemapTargetKind::clipboard:
        if (h.clipboard) later([c = h.clipboard] { c->toggle(); });
        break;
    case RemapTargetKind::system:
        perform(t.system);
        break;
    case RemapTargetKind::click:
        postClick(t.button, true);
        postClick(t.button, false);
        break;
    case RemapTargetKind::scroll: {
        platform::Event e;
        e.type = platform::EventType::scrollWheel;
        if (platform_.eventPost) e.location = platform_.eventPost->pointerLocation();
        const std::int32_t lines = clampLines(t.amount);
        e.scrollHorizontal = t.direction == Direction::left || t.direction == Direction::right;
        // Up and left are positive, down and right negative: an amount of 3 gives 3 or -3. The
        // sign is changed in 64 bits and clamped again, because the opposite of -2147483648 does
        // not fit in 32 bits and becomes 2147483647.
        e.scrollLines = (t.direction == Direction::up || t.direction == Direction::left) ? lines
                                                                                          : clampLines(-std::int64_t{lines});
        postMarked(std::move(e));
        break;
    }
    case RemapTargetKind::move: {
        // The move starts from where the pointer is now, and y grows downwards: from (100, 200) an
        // amount of 10 upwards ends at (100, 190).
        platform::Point at = platform_.eventPost ? platform_.eventPost->pointerLocation() : platform::Point{};
        const double d = static_cast<double>(t.amount);
        switch (t.direction) {
        case Direction::left: at.x -= d; break;
        case Direction::right: at.x += d; break;
        case Direction::up: at.y -= d; break;
        case Direction::down: at.y += d; break;
        }
        platform::Event e;
        e.type = platform::EventType::mouseMoved;
        e.location = at;
        e.mouseButton = 0;
        postMarked(std::move(e));
        break;
    }
    case RemapTargetKind::window:
        // Whether the window feature is active is decided now, when the target fires, and not
        // again when the deferred call runs.
        if (h.windows && links_.windowFeatureActive && links_.windowFeatureActive())
            later([w = h.windows, action = t.window] { w->perform(action, true); });
        break;
    case RemapTargetKind::present:
        // Both halves sit in one deferred call, so the up follows its down directly.
        if (h.present) later([p = h.present, action = t.present] {
            p->down(action);
            p->up(action);
        });
        break;
    }
}

// Starts a target when its trigger goes down. With hold, a key or click sends only its down, and
// end has to follow with the same target and the same hold or it stays pressed. Without hold the
// full press goes out here.
void KeyTap::begin(const RemapTarget& t, bool hold) {
    switch (t.kind) {
    case RemapTargetKind::key:
        if (hold) postKey(t.key, true);
        else fire(t);
        break;
    case RemapTargetKind::click:
        if (hold) postClick(t.button, true);
        else fire(t);
        break;
    case RemapTargetKind::modifiers:
    case RemapTargetKind::none:
        break;
    case RemapTargetKind::present:
        // Sent as a separate down and up whatever hold says; end sends the up.
        if (auto* p = links_.handoffs.present) later([p, action = t.present] { p->down(action); });
        break;
    default:
        fire(t);
        break;
    }
}

// Releases what begin left pressed. It must get the same hold value: without hold, a key or click
// has already sent its up in fire.
void KeyTap::end(const RemapTarget& t, bool hold) {
    switch (t.kind) {
    case RemapTargetKind::present:
        if (auto* p = links_.handoffs.present) later([p, action = t.present] { p->up(action); });
        break;
    case RemapTargetKind::key:
        if (hold) postKey(t.key, false);
        break;
    case RemapTargetKind::click:
        if (hold) postClick(t.button, false);
        break;
    // The other kinds did all their work in begin, so there is nothing to release.
    default:
        break;
    }
}

// Reaches the system in one of three ways: media key events through postAux, a typed shortcut
// through sendCombo, or an application, Dock notification or tool through corner_.
void KeyTap::perform(SystemAction action) {
    namespace mk = platform::MediaKey;
    switch (action) {
    case SystemAction::volumeUp: postAux(mk::soundUp); break;
    case SystemAction::volumeDown: postAux(mk::soundDown); break;
    case SystemAction::mute: postAux(mk::mute); break;
    case SystemAction::playPause: postAux(mk::play); break;
    case SystemAction::next: postAux(mk::next); break;
    case SystemAction::previous: postAux(mk::previous); break;
    case SystemAction::brightnessUp: postAux(mk::brightnessUp); break;
    case SystemAction::brightnessDown: postAux(mk::brightnessDown); break;
    case SystemAction::kbdLightUp: postAux(mk::illuminationUp); break;
    case SystemAction::kbdLightDown: postAux(mk::illuminationDown); break;
    case SystemAction::missionControl: corner_.open("/System/Applications/Mission Control.app"); break;
    // This and the other actions sent as combinations depend on the shortcut being set to these
    // keys; if the user has changed it, the keys do whatever they are set to now.
    case SystemAction::spotlight: sendCombo(KeyCombo{49, KeyCombo::command}); break;
    case SystemAction::lockScreen: sendCombo(KeyCombo{12, KeyCombo::control | KeyCombo::command}); break;
    case SystemAction::screenshotArea: sendCombo(KeyCombo{21, KeyCombo::shift | KeyCombo::command}); break;
    case SystemAction::screenshotFull: sendCombo(KeyCombo{20, KeyCombo::shift | KeyCombo::command}); break;
    case SystemAction::screenshotTool: sendCombo(KeyCombo{23, KeyCombo::shift | KeyCombo::command}); break;
    case SystemAction::togglePause:
        // The function itself is copied into the deferred call, so clearing the link afterwards
        // does not stop it.
        if (links_.togglePause) later([fn = links_.togglePause] { fn(); });
        break;
    // Goes through dock, which sends nothing when the Dock is not available.
    case SystemAction::appWindows: corner_.dock("com.apple.expose.front.awake"); break;
    case SystemAction::showDesktop: corner_.dock("com.apple.showdesktop.awake"); break;
    case SystemAction::notificationCenter: sendCombo(KeyCombo{45, KeyCombo::fn}); break;
    case SystemAction::apps: corner_.openApps(); break;
    case SystemAction::quickNote: sendCombo(KeyCombo{12, KeyCombo::fn}); break;
    case SystemAction::screenSaver: corner_.open("/System/Library/CoreServices/ScreenSaverEngine.app"); break;
    case SystemAction::displaySleep: corner_.run("/usr/bin/pmset", {"displaysleepnow"}); break;
    }
}

} // namespace varnok
