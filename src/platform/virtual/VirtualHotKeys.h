#pragma once
// The simulated hot-key matcher: registrations of the program, combinations other applications hold,
// and the system's own shortcut list. A registration is refused when its combination is taken.

#include "platform/HotKeys.h"

#include <map>
#include <set>
#include <utility>

namespace varnok {
class Scheduler;
}

namespace varnok::platform {

class VirtualHotKeys final : public HotKeys {
public:
    explicit VirtualHotKeys(Scheduler& scheduler);

    void installPressHandler(PressHandler handler) override { handler_ = std::move(handler); }
    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                            HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    std::optional<std::vector<SymbolicHotKey>> symbolicHotKeys() const override { return symbolic; }

    // The registration a key down with these event flags presses, if any.
    std::optional<HotKeyID> match(std::int64_t keyCode, std::uint64_t flags) const;
    // Delivers a press on the main queue, as the event manager does (also for ids no longer known).
    void deliver(HotKeyID id);

    // Carbon modifier bits of event flags (command, shift, option, control only).
    static std::uint32_t carbonBits(std::uint64_t flags);

    // Combinations held by other applications (keyCode, Carbon modifiers).
    std::set<std::pair<std::uint32_t, std::uint32_t>> takenByOthers;
    // The system's shortcut list; none makes it unreadable.
    std::optional<std::vector<SymbolicHotKey>> symbolic;
    bool hasHandler() const { return static_cast<bool>(handler_); }
    std::size_t registrationCount() const { return regs_.size(); }

private:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t mods;
        HotKeyID id;
    };
    bool systemUses(std::uint32_t keyCode, std::uint32_t mods) const;

    Scheduler& scheduler_;
    PressHandler handler_;
    std::map<HotKeyRef, Registration> regs_;
    HotKeyRef nextRef_ = 1;
};

} // namespace varnok::platform
