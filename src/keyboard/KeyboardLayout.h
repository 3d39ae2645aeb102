#pragma once
// The drawn keyboards' choice between the US (ANSI) and the Japanese (JIS) key tables. Nothing is
// cached: each read asks the system again, so a keyboard plugged in later counts at the next drawing.

namespace varnok {

namespace platform { class KeyboardLayout; }

// The physical layout family of a keyboard as the system reports its type.
enum class PhysicalLayout { ansi, iso, jis, unknown };

struct KeyboardLayout {
    // The physical layout of a system keyboard type (ANSI 40, ISO 41, JIS 42 and the older types of
    // the same three families).
    static PhysicalLayout layoutType(int keyboardType);
    // Whether the keyboard the system reports is a JIS keyboard; any other answer counts as not JIS.
    static bool detectedIsJIS(platform::KeyboardLayout& system);
};

} // namespace varnok
