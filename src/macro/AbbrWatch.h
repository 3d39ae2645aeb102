#pragma once
// The abbreviation watcher: a listen-only tap, appended after the program's other taps, keeps the
// last 40 characters typed and recognises an abbreviation at their end; it then erases the typed
// abbreviation with marked keys and runs the macro. The typed text lives in this object's memory
// only: it is never logged and never reported.

#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "base/WeakGuard.h"
#include "macro/PauseState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

namespace platform {
class EventPost;
class EventTap;
class EventTaps;
class KeyboardLayout;
class Permissions;
struct Event;
} // namespace platform

class AbbrWatch {
public:
    struct Services {
        platform::EventTaps* taps = nullptr;
        platform::EventPost* post = nullptr;
        platform::Permissions* permissions = nullptr;
        platform::KeyboardLayout* layout = nullptr;   // whether the input source is ASCII-capable
    };
    using Abbrs = std::vector<std::pair<std::string, Uuid>>;
    using Run = std::function<void(const Uuid& id, const std::string& trigger)>;

    static constexpr std::size_t bufferLimit = 40;
    static constexpr double eraseDelay = 0.05;
    static constexpr double runDelay = 0.1;
    // Put into the buffer by a backspace in a non-ASCII input mode: nothing matches until cleared.
    static constexpr std::string_view dirty = "\x01";

    AbbrWatch(Services services, Scheduler& scheduler, const PauseState& pause, Run run);
    ~AbbrWatch();
    AbbrWatch(const AbbrWatch&) = delete;
    AbbrWatch& operator=(const AbbrWatch&) = delete;

    // Longest first, equally long ones in the order given; starts, re-enables or (empty) stops the tap.
    void configure(Abbrs pairs);
    // The tap again where it was turned off or never made (no permission then): the pairs stay.
    void heal();
    void stop();
    bool tapping() const { return bool(tap_); }
    const Abbrs& abbrs() const { return abbrs_; }

    struct Fed {
        std::string buffer;
        std::optional<std::string> hit;
        bool operator==(const Fed&) const = default;
    };
    // Every buffer rule: one key down with its code, whether Command or Control is held, the
    // characters it typed and whether the input source is ASCII-capable.
    static Fed feed(std::string_view buffer, std::int64_t code, bool command, std::string_view chars, bool ascii,
                    const Abbrs& abbrs);
    bool asciiInput() const;

private:
    bool callback(platform::Event& event);
    void handle(const platform::Event& event);
    void erase(const std::string& abbr, bool ascii);

    Services s_;
    Scheduler& scheduler_;
    const PauseState& pause_;
    Run run_;
    Abbrs abbrs_;
    std::string buffer_;
    bool lastASCII_ = true;
    std::unique_ptr<platform::EventTap> tap_;
    WeakGuard guard_;
};

} // namespace varnok
