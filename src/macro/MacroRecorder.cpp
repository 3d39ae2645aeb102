/*
 * Records what the user does and turns it into macro steps. start checks the permission, opens a
 * key tap and an observer of the front application, then hides the program; keyDown and
 * frontChanged append timed events while recording_ is set. stop closes both sources, lets
 * MacroRecording::steps build the list and hands it to the callback given to start. That
 * conversion depends on the events alone, not on the recorder's state.
 */
#include "macro/MacroRecorder.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "keyboard/Accessibility.h"
#include "keyboard/KeyTap.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <array>

namespace varnok {

namespace MacroRecording {

namespace {
// These masks must agree with the bits carbonBits sets, since the mods it makes are tested against
// them.
constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;
constexpr std::uint32_t kTab = 48;
constexpr std::uint32_t kGrave = 50;

// Keys that become key steps even when they carry characters. The array's length must match the
// list: a length too large fills up with zeros, and code 0 would then count as special.
constexpr std::array<std::uint32_t, 27> kSpecial{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 36, 48,
                                                 53,  51,  117, 123, 124, 125, 126, 115, 119, 116, 121, 76, 49};

// One control character, or one unit from the private use area where macOS puts function and arrow
// keys, is enough to keep the whole string out of a text step.
bool controlLike(const std::string& chars) {
    for (char16_t c : toUtf16(chars)) {
        if (c < 0x20 || c == 0x7F) return true;
        if (c >= 0xE000 && c <= 0xF8FF) return true;
    }
    return false;
}

// Rounds a pause down to 1, 2, 3 or 5 seconds: 4.9 gives 3, and a minute gives 5. The caller
// leaves out gaps under a second.
double waitFor(double gap) {
    if (gap >= 5) return 5;
    if (gap >= 3) return 3;
    if (gap >= 2) return 2;
    return 1;
}
} // namespace

bool isSpecialKey(std::uint32_t code) { return std::find(kSpecial.begin(), kSpecial.end(), code) != kSpecial.end(); }

std::vector<MacroStep> steps(const std::vector<RecordEvent>& events) {
    std::vector<MacroStep> out;
    bool first = true;
    double last = 0;
    auto waitRule = [&](double at) {
        // Counts from the last event that was used. The first event gets no wait, however long the
        // user took to begin.
        const double gap = at - last;
        if (first || gap < 1) return;
        MacroStep wait = MacroStep::make(MacroStep::Kind::wait);
        wait.seconds = waitFor(gap);
        out.push_back(std::move(wait));
    };
    for (const RecordEvent& e : events) {
        if (const auto* key = std::get_if<RecordEvent::Key>(&e.event)) {
            // The switch itself arrives as an application event. As last is not moved here, the
            // time runs on: a key at 10.0, Command-Tab at 10.8 and the application at 11.5 give a
            // gap of 1.5 and a wait of 1.
            if ((key->mods & kCommand) && (key->code == kTab || key->code == kGrave)) continue;
            // Shift is not in the mask, so capital letters stay text, while a combination with
            // Command, Option or Control becomes a key step.
            const bool typing = !key->chars.empty() && !(key->mods & (kCommand | kOption | kControl)) &&
                                !controlLike(key->chars) && !isSpecialKey(key->code);
            if (typing) {
                // Typing in a row grows one text step, and pauses within it are dropped: "a" and
                // "b" four seconds apart become "ab" with no wait.
                if (!out.empty() && out.back().kind == MacroStep::Kind::text) {
                    out.back().text += key->chars;
                } else {
                    waitRule(key->at);
                    MacroStep text = MacroStep::make(MacroStep::Kind::text);
                    text.text = key->chars;
                    out.push_back(std::move(text));
                }
            } else {
                waitRule(key->at);
                MacroStep step = MacroStep::make(MacroStep::Kind::key);
                step.key = KeyCombo{key->code, key->mods};
                out.push_back(std::move(step));
            }
            first = false;
            last = key->at;
            continue;
        }
        const auto& app = std::get<RecordEvent::App>(e.event);
        waitRule(app.at);
        const bool same = !out.empty() && out.back().kind == MacroStep::Kind::openApp &&
                          out.back().bundleID.value_or(std::string()) == app.bundleID;
        if (!same) {
            MacroStep open = MacroStep::make(MacroStep::Kind::openApp);
            open.bundleID = app.bundleID;
            open.appPath = app.path;
            out.push_back(std::move(open));
        }
        // Set even when no open step was added, so the next gap counts from this event.
        first = false;
        last = app.at;
    }
    return out;
}

} // namespace MacroRecording

namespace {
// Flags other than these four are dropped, so Caps Lock, for one, does not end up in a recorded
// key. Command with Shift gives 0x300.
std::uint32_t carbonBits(std::uint64_t flags) {
    namespace F = platform::EventFlags;
    std::uint32_t mods = 0;
    if (flags & F::command) mods |= 0x100;
    if (flags & F::shift) mods |= 0x200;
    if (flags & F::option) mods |= 0x800;
    if (flags & F::control) mods |= 0x1000;
    return mods;
}

// At most 8 UTF-16 units, as the system hands them to a tap.
std::string firstUnits(const std::string& text) {
    std::u16string units = toUtf16(text);
    if (units.size() > 8) {
        units.resize(8);
        // The cut may fall inside a surrogate pair. A high half left at the end is dropped, which
        // leaves 7 units and text that converts to valid UTF-8.
        if ((units.back() & 0xFC00) == 0xD800) units.pop_back();
    }
    return toUtf8(units);
}
} // namespace

MacroRecorder::MacroRecorder(Services services) : s_(std::move(services)) {}

// The observer's callback holds this object, so it is removed here if stop has not done so. A
// recording still under way ends without its finish callback.
MacroRecorder::~MacroRecorder() {
    *alive_ = false;
    if (observer_ && s_.workspace) s_.workspace->removeObserver(observer_);
}

// A call during a recording is ignored. Without the accessibility permission the user is asked and
// shown the settings, and neither callback is called; onFailure is for a tap that could not be
// made.
void MacroRecorder::start(std::function<void(std::vector<MacroStep>)> finish,
                          std::function<void(const std::string&)> onFailure) {
    if (recording_) return;
    if (!s_.permissions || !Accessibility::trusted(*s_.permissions)) {
        if (s_.permissions) Accessibility::ask(*s_.permissions);
        if (s_.workspace) Accessibility::openSettings(*s_.workspace);
        return;
    }
    finish_ = std::move(finish);
    events_.clear();
    recording_ = true;
    if (s_.taps)
        tap_ = s_.taps->createSessionTap(platform::eventMaskBit(platform::EventType::keyDown), false, true,
                                         [this, alive = std::weak_ptr<bool>(alive_)](platform::Event& e) {
                                             if (alive.expired()) return true;
                                             return keyDown(e);
                                         });
    // recording_ and finish_ were set before the tap was tried, so both are taken back; otherwise
    // the next start would return at once.
    if (!tap_) {
        recording_ = false;
        finish_ = nullptr;
        if (onFailure)
            onFailure(L("キーを見張れなかったため、記録を始めませんでした。システム設定の「プライバシーとセキュリティ」で、Varnokに「入力監視」と「アクセシビリティ」を許可してください"));
        return;
    }
    tap_->setEnabled(true);
    // Taken before the program hides itself: frontChanged measures from here to drop the
    // application change that the hiding causes.
    startedAt_ = s_.scheduler ? s_.scheduler->now() : 0;
    if (s_.workspace)
        observer_ = s_.workspace->observeFrontApplication(
            [this, alive = std::weak_ptr<bool>(alive_)](const platform::RunningApp& app) {
                if (alive.expired()) return;
                frontChanged(app.bundleID, app.name, app.location.string());
            });
    showBar();
    if (s_.workspace) s_.workspace->hideOwn();
}

// Each path returns true, whether or not the key was recorded.
bool MacroRecorder::keyDown(platform::Event& e) {
    // macOS switches a tap off when it answers too slowly or on certain input. Without turning it
    // on again, the rest of the recording would miss its keys.
    if (e.type == platform::EventType::tapDisabledByTimeout || e.type == platform::EventType::tapDisabledByUserInput) {
        if (tap_) tap_->setEnabled(true);
        return true;
    }
    // Events that carry KeyTap's mark are left out of the recording.
    if (e.type != platform::EventType::keyDown || e.sourceUserData == KeyTap::mark) return true;
    if (recording_)
        events_.push_back(RecordEvent::key(static_cast<std::uint32_t>(e.keyCode), carbonBits(e.flags),
                                           firstUnits(e.unicodeText), s_.scheduler ? s_.scheduler->now() : 0));
    return true;
}

void MacroRecorder::frontChanged(const std::string& bundleID, const std::string& name, const std::string& path) {
    // Coming to the front itself is not a step to record. An empty bundle ID does not count as the
    // program's own.
    if (s_.workspace && !bundleID.empty() && bundleID == s_.workspace->ownBundleID) return;
    const double now = s_.scheduler ? s_.scheduler->now() : 0;
    if (!recording_) return;
    // The application the program's own hiding brings back to the front.
    if (now - startedAt_ < ownActivationGap) return;
    events_.push_back(RecordEvent::app(bundleID, name, path, now));
}

// The bar is made once and shown again for later recordings. Without a main display the frame
// stays at 0, 0.
void MacroRecorder::showBar() {
    if (!bar_ && s_.makeBar) bar_ = s_.makeBar();
    if (!bar_) return;
    platform::Rect frame{0, 0, barWidth, barHeight};
    if (s_.screens)
        if (auto main = s_.screens->mainDisplay()) {
            const platform::Rect& v = main->visibleFrame;
            // Counted from the right edge of the visible area: at x 0 and width 1440 the bar
            // starts at 1124.
            frame.x = v.x + v.width - 316;
            frame.y = v.y + 16;
        }
    bar_->show(frame, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) stop();
    });
}

// Clearing recording_ first makes a second call do nothing, and events that still arrive are not
// stored.
void MacroRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    if (tap_) tap_->setEnabled(false);
    tap_.reset();
    if (observer_ && s_.workspace) s_.workspace->removeObserver(observer_);
    // Zero marks it as removed, so the destructor does not remove it a second time.
    observer_ = 0;
    if (bar_) bar_->hide();
    std::vector<MacroStep> made = MacroRecording::steps(events_);
    events_.clear();
    if (s_.workspace) {
        s_.workspace->unhideOwnWithoutActivation();
        s_.workspace->activateOwn();
    }
    // Moved out before the call, so finish may start a new recording without its callback being
    // cleared here. An empty recording is reported too, as an empty list.
    auto finish = std::move(finish_);
    finish_ = nullptr;
    if (finish) finish(std::move(made));
}

} // namespace varnok
