#pragma once
// Learns a rule's source key from the user's next key gesture: a key with its side modifiers, a
// modifier key pressed and released alone, the JIS かな and 英数 keys as layers, the user's hyper key
// and Caps Lock (F18 while the Caps Lock mapping is in force). It watches the program's own key
// events through one local monitor and holds a recording claim while it listens, so the keys reach
// it unchanged; taking the claim stops any other control that listens.

#include "app/PaneServices.h"
#include "base/Published.h"
#include "keyboard/RecordingClaims.h"
#include "platform/Events.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace varnok {

class CapsMapping;

class SourceKeyCapture {
public:
    struct Result {
        std::uint32_t code = 0;
        std::uint64_t mods = 0;                 // SideMod bits
        std::optional<std::int64_t> keyboard;   // the event's keyboard type
        bool operator==(const Result&) const = default;
    };
    using Done = std::function<void(const Result&)>;
    // Not given: the hyper key of the model's first enabled hyper-key rule. Given as none: no hyper key.
    using Hyper = std::optional<std::optional<std::int64_t>>;

    SourceKeyCapture(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps);
    ~SourceKeyCapture();
    SourceKeyCapture(const SourceKeyCapture&) = delete;
    SourceKeyCapture& operator=(const SourceKeyCapture&) = delete;

    void start(bool keyOnly, Hyper hyper, Done done);
    void stop();
    // Runs one event as the monitor would while listening; true when the event goes on as usual.
    bool feed(platform::Event& event);

    Published<bool> listening{false};
    std::optional<std::int64_t> hyperCode() const { return hyperCode_; }

private:
    bool handle(platform::Event& event);
    void finish(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboard);
    bool capsAsF18(std::int64_t code) const;

    const PaneServices services_;
    platform::EventTaps* taps_;
    const CapsMapping* caps_;
    std::uint64_t monitor_ = 0;
    std::optional<RecordingClaims::Id> claim_;
    std::optional<std::int64_t> pendingMod_;
    std::optional<std::int64_t> pendingHyper_;
    std::optional<std::int64_t> hyperCode_;
    bool keyOnly_ = false;
    Done done_;
};

} // namespace varnok
