#pragma once
// Turns Caps Lock into F18 for the whole system while a rule uses Caps Lock; the key tap reads F18
// back as Caps Lock. The system's key mapping is shared with other tools, so only our own entry is
// ever added or removed, and a mapping is only cleaned up when this program recorded applying it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace platform {
class SystemTools;
class SystemLog;
class UserDefaults;
} // namespace platform

struct KeyMapping {
    std::uint64_t src = 0;
    std::uint64_t dst = 0;
    bool operator==(const KeyMapping&) const = default;
};

class CapsMapping {
public:
    static constexpr const char* toolPath = "/usr/bin/hidutil";
    static constexpr KeyMapping capsToF18{0x700000039, 0x70000006D};
    // Set while a mapping this program applied may still be in force (survives a crash).
    static constexpr const char* recordKey = "capsMappingApplied";

    CapsMapping(platform::SystemTools& tools, platform::SystemLog* log, platform::UserDefaults* defaults);

    // Applies (on) or undoes (off) the mapping; waits for the tool. With on and force the mapping is
    // applied again even when it is believed to be in force (after the Mac wakes).
    void set(bool on, bool force);
    bool applied = false;

    // The property text for hidutil: {"UserKeyMapping":[{...Src:0x…,...Dst:0x…}]}.
    static std::string mappingText(const std::vector<KeyMapping>& mappings);
    // Reads what `hidutil property --get UserKeyMapping` prints (the plist-like listing or JSON).
    // No value when the text cannot be understood.
    static std::optional<std::vector<KeyMapping>> parseMappings(std::string_view output);

private:
    std::optional<std::vector<KeyMapping>> current();
    bool write(const std::vector<KeyMapping>& mappings, int& status);
    void record(bool on);

    platform::SystemTools& tools_;
    platform::SystemLog* log_;
    platform::UserDefaults* defaults_;
    bool owned_ = false;      // the entry in force is the one this run added
    bool leftover_ = false;   // an earlier run recorded a mapping it did not remove
};

} // namespace varnok
