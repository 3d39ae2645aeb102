/*
 * Turns a run of key events into one key code, its modifier bits and a keyboard type. Starting
 * takes a recording claim and opens a local monitor; the monitor and feed both pass events to
 * handle. That remembers a modifier, layer or hyper key that is down, and its release or the next
 * key press decides what is recorded. A result leaves through finish, which stops the capture
 * before calling back, while a cancelling escape only stops it.
 */
#include "key-controls/SourceKeyCapture.h"

#include "keyboard/RecordingClaims.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/HyperKey.h"
#include "platform/KeyCodes.h"
#include "remap/RemapRule.h"

namespace varnok {

namespace {
using platform::EventType;
constexpr std::uint64_t leftHyper = SideMod::lctrl | SideMod::lopt | SideMod::lshift | SideMod::lcmd;
} // namespace

SourceKeyCapture::SourceKeyCapture(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps)
    : services_(services), taps_(taps), caps_(caps) {}

SourceKeyCapture::~SourceKeyCapture() { stop(); }

void SourceKeyCapture::start(bool keyOnly, Hyper hyper, Done done) {
    stop();
    keyOnly_ = keyOnly;
    done_ = std::move(done);
    pendingMod_.reset();
    pendingHyper_.reset();
    if (hyper) {
        hyperCode_ = *hyper;
    } else {
        // The hyper key is looked up once per start, so a rule changed while listening does not
        // affect the capture in progress.
        hyperCode_.reset();
        for (const RemapRule& r : services_.rulesModel().rules.get())
            if (r.enabled && HyperKey::isHyper(r)) {
                hyperCode_ = r.fromCode;
                break;
            }
    }
    claim_ = services_.recordingClaims().claim([this] { stop(); });
    listening.set(true);
    if (taps_) {
        using platform::eventMaskBit;
        monitor_ = taps_->addLocalMonitor(
            eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp) | eventMaskBit(EventType::flagsChanged),
            [this](platform::Event& e) { return handle(e); });
    }
}

// May be called at any time, also when nothing is running: each step has its own guard, and claim_
// is emptied before the release runs, so a nested call finds no claim to release again.
void SourceKeyCapture::stop() {
    if (monitor_ && taps_) taps_->removeLocalMonitor(monitor_);
    monitor_ = 0;
    if (claim_) services_.recordingClaims().release(*std::exchange(claim_, std::nullopt));
    if (listening.get()) listening.set(false);
}

bool SourceKeyCapture::feed(platform::Event& event) {
    if (!listening.get() || !done_) return true;
    return handle(event);
}

bool SourceKeyCapture::capsAsF18(std::int64_t code) const {
    return code == KeyCode::f18 && caps_ && caps_->applied;
}

// The callback is copied because it may start a new capture, which replaces done_ while the
// callback is still running.
void SourceKeyCapture::finish(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboard) {
    Done done = done_;
    stop();
    if (done) done({code, mods, keyboard});
}

bool SourceKeyCapture::handle(platform::Event& e) {
    const std::int64_t code = e.keyCode;
    const std::uint64_t flags = e.flags;
    const std::optional<std::int64_t> keyboard = e.keyboardType;
    const std::uint64_t held = SideMod::held(flags, code);
    const auto c32 = static_cast<std::uint32_t>(code);
    constexpr bool taken = false, passed = true;

    // The hyper key.
    if (!keyOnly_ && hyperCode_) {
        const std::int64_t hyper = *hyperCode_;
        const bool isHyper = code == hyper || (hyper == KeyCode::capsLock && capsAsF18(code));
        // Zero when the hyper key is no modifier. A flags change then cannot tell press from
        // release, so the first one counts as the press and the second as the release.
        const std::uint64_t hyperBit = SideMod::bitForCode(static_cast<std::uint32_t>(hyper)).value_or(0);
        const auto h32 = static_cast<std::uint32_t>(hyper);
        if (isHyper) {
            switch (e.type) {
            case EventType::keyDown:
                if (!pendingHyper_) pendingHyper_ = hyper;
                return taken;
            case EventType::keyUp:
                // No press was seen since start, so this release is swallowed and records nothing.
                if (!pendingHyper_) return taken;
                finish(h32, held & ~hyperBit, keyboard);
                return taken;
            case EventType::flagsChanged:
                if (hyperBit) {
                    if (flags & hyperBit) {
                        pendingHyper_ = hyper;
                        return taken;
                    }
                    if (!pendingHyper_) return taken;
                    finish(h32, (flags & SideMod::all) & ~hyperBit, keyboard);
                    return taken;
                }
                if (!pendingHyper_) {
                    pendingHyper_ = hyper;
                    return taken;
                }
                finish(h32, flags & SideMod::all, keyboard);
                return taken;
            default: break;
            }
        } else if (pendingHyper_) {
            if (e.type == EventType::keyDown) {
                if (code == KeyCode::escape) {
                    stop();
                    return taken;
                }
                // K pressed while the hyper key is down is recorded as K with the four left
                // modifiers. The hyper key's own bit is first removed from the held ones, so it
                // does not count as an extra modifier.
                finish(c32, leftHyper | (held & ~hyperBit), keyboard);
                return taken;
            }
            if (e.type == EventType::flagsChanged) return taken;
        }
    }

    // The layer keys.
    if (!keyOnly_ && SideMod::layerForCode(c32)) {
        switch (e.type) {
        case EventType::keyDown:
            if (!pendingMod_) pendingMod_ = code;
            return taken;
        case EventType::keyUp:
            // かな pressed and released alone records かな itself. If K goes down in between, the
            // keyDown case below records K with the layer's bit instead.
            if (pendingMod_ == code) finish(c32, held, keyboard);
            return taken;
        case EventType::flagsChanged: return taken;
        default: break;
        }
    }

    switch (e.type) {
    case EventType::keyUp: return taken;
    case EventType::keyDown: {
        const std::uint32_t result = capsAsF18(code) ? static_cast<std::uint32_t>(KeyCode::capsLock) : c32;
        // Escape cancels only without modifiers here; with one held it is recorded like other
        // keys.
        if (code == KeyCode::escape && !(flags & SideMod::all)) {
            stop();
            return taken;
        }
        std::uint64_t mods = 0;
        if (!keyOnly_) {
            mods = held;
            if (pendingMod_)
                if (auto layer = SideMod::layerForCode(static_cast<std::uint32_t>(*pendingMod_))) mods |= *layer;
        }
        finish(result, mods, keyboard);
        return taken;
    }
    case EventType::flagsChanged: {
        // Caps Lock is recorded at its first flags change, without waiting for a release, and also
        // when keyOnly_ is set.
        if (code == KeyCode::capsLock) {
            finish(c32, flags & SideMod::all, keyboard);
            return taken;
        }
        if (keyOnly_) return taken;
        const auto bit = SideMod::bitForCode(c32);
        if (!bit) return passed;
        if (flags & *bit) {
            pendingMod_ = code;
            return taken;
        }
        // Shift down, control down, control up records control with shift, as the last modifier
        // pressed is the pending one. If shift comes up first, nothing is recorded until control
        // does.
        if (pendingMod_ == code) finish(c32, flags & SideMod::all, keyboard);
        return taken;
    }
    default: return passed;
    }
}

} // namespace varnok
