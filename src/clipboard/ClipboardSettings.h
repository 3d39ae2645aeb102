#pragma once
// How long and how many entries the clipboard history keeps, and the applications whose copies it
// never keeps. Stored in the user defaults under "clipboardSettings" as compact JSON bytes; all
// three keys are required, and anything that does not read gives the defaults.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

namespace platform { class UserDefaults; }

struct ClipboardSettings {
    static constexpr const char* key = "clipboardSettings";
    static constexpr std::array<std::int64_t, 3> daysChoices{7, 30, 90};
    static constexpr std::array<std::int64_t, 3> countChoices{200, 500, 1000};
    // 1Password under both its identifiers, Keychain Access and the system's Passwords.
    static std::vector<std::string> defaultIgnored();

    std::int64_t days = 30;
    std::int64_t maxCount = 500;
    std::vector<std::string> ignoredApps = defaultIgnored();

    bool operator==(const ClipboardSettings&) const = default;

    static ClipboardSettings load(const platform::UserDefaults& defaults);
    void save(platform::UserDefaults& defaults) const;
    std::string encode() const;
    // Throws JsonError.
    static ClipboardSettings decode(std::string_view bytes);
};

} // namespace varnok
