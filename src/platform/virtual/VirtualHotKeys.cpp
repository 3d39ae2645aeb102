/*
 * Keeps the program's hot keys in a table and reduces every modifier form to the same four Carbon
 * bits, so combinations compare as plain numbers. registerHotKey refuses a taken combination,
 * match finds the registration for a key down, and deliver hands its id to the handler through the
 * scheduler.
 */
#include "platform/virtual/VirtualHotKeys.h"

#include "base/Scheduler.h"
#include "platform/Events.h"

namespace varnok::platform {

namespace {
constexpr std::uint32_t kCmd = 0x100, kShift = 0x200, kOpt = 0x800, kCtrl = 0x1000;

// The list mixes two forms: values below 0x10000 are read as Carbon bits, larger ones as event
// flags. So 0x300 stays 0x300, and 0x120000 (shift and command) becomes 0x300 too.
std::uint32_t symbolicBits(std::int64_t v) {
    if (v < 0x10000) return static_cast<std::uint32_t>(v) & (kCmd | kShift | kOpt | kCtrl);
    return VirtualHotKeys::carbonBits(static_cast<std::uint64_t>(v));
}
} // namespace

VirtualHotKeys::VirtualHotKeys(Scheduler& scheduler) : scheduler_(scheduler) {
    // A few of the system's defaults, in both of the list's modifier forms.
    symbolic = std::vector<SymbolicHotKey>{
        {true, 49, 0x100},        // ⌘Space: Spotlight (Carbon bits)
        {true, 49, 0x40000},      // ⌃Space: previous input source (event flags)
        {true, 20, 0x120000},     // ⇧⌘3: screenshot (event flags)
        {true, 21, 0x300},        // ⇧⌘4: screenshot of an area (Carbon bits)
        {false, 23, 0x300},       // ⇧⌘5: switched off
    };
}

std::uint32_t VirtualHotKeys::carbonBits(std::uint64_t flags) {
    std::uint32_t m = 0;
    if (flags & EventFlags::command) m |= kCmd;
    if (flags & EventFlags::shift) m |= kShift;
    if (flags & EventFlags::option) m |= kOpt;
    if (flags & EventFlags::control) m |= kCtrl;
    return m;
}

// Entries that are switched off or lack a key or modifiers block nothing, so ⇧⌘5 stays free here;
// neither does an unreadable list.
bool VirtualHotKeys::systemUses(std::uint32_t keyCode, std::uint32_t mods) const {
    if (!symbolic) return false;
    for (const auto& s : *symbolic)
        if (s.enabled == true && s.keyCode && s.modifiers && *s.keyCode == keyCode && symbolicBits(*s.modifiers) == mods)
            return true;
    return false;
}

std::optional<HotKeyRef> VirtualHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                                        HotKeyID id) {
    const std::uint32_t mods = carbonModifiers & (kCmd | kShift | kOpt | kCtrl);
    if (keyCode > 0xFFFF) return std::nullopt;
    if (takenByOthers.count({keyCode, mods}) || systemUses(keyCode, mods)) return std::nullopt;
    // Keeps each combination to one registration, so the first hit in match is the only one.
    for (const auto& [ref, r] : regs_)
        if (r.keyCode == keyCode && r.mods == mods) return std::nullopt;
    const HotKeyRef ref = nextRef_++;
    regs_[ref] = {keyCode, mods, id};
    return ref;
}

void VirtualHotKeys::unregisterHotKey(HotKeyRef ref) { regs_.erase(ref); }

// The four modifiers must match exactly, while other flags such as caps lock are dropped by
// carbonBits.
std::optional<HotKeyID> VirtualHotKeys::match(std::int64_t keyCode, std::uint64_t flags) const {
    const std::uint32_t mods = carbonBits(flags);
    for (const auto& [ref, r] : regs_)
        if (r.keyCode == keyCode && r.mods == mods) return r.id;
    return std::nullopt;
}

// The handler is looked up when the posted task runs, not at the press, so one installed in
// between receives it.
void VirtualHotKeys::deliver(HotKeyID id) {
    scheduler_.post([this, id] {
        if (handler_) handler_(id);
    });
}

} // namespace varnok::platform
