#pragma once
// The system key mapping as the simulated hidutil keeps it, and the property text that
// `hidutil property --set` reads. That text is not JSON: numbers may be bare hexadecimal ("0x7000…").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

struct HidKeyMapping {
    std::uint64_t src = 0;     // HID usage page << 32 | usage
    std::uint64_t dst = 0;
    bool operator==(const HidKeyMapping&) const = default;
};

namespace HidProperty {
// Reads {"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0x…,"HIDKeyboardModifierMappingDst":0x…},…]}
// with any white space; numbers in hexadecimal or decimal. None, with the reason in error, when the
// text is malformed or sets no UserKeyMapping.
std::optional<std::vector<HidKeyMapping>> parseUserKeyMapping(std::string_view text, std::string* error = nullptr);
// What `hidutil property --get UserKeyMapping` prints: "(null)" when nothing was ever set, else a
// listing of one block per mapping with the values in decimal, as the system's tool prints it:
//   (
//           {
//           HIDKeyboardModifierMappingDst = 30064771181;
//           HIDKeyboardModifierMappingSrc = 30064771129;
//       }
//   )
std::string getListing(const std::optional<std::vector<HidKeyMapping>>& mappings);

// The virtual key code of a keyboard usage (page 7) and back; none for usages the desktop lacks.
std::optional<std::int64_t> keyCodeForUsage(std::uint64_t usage);
std::optional<std::uint64_t> usageForKeyCode(std::int64_t keyCode);
} // namespace HidProperty

} // namespace varnok::platform
