/*
 * Converts the settings to JSON bytes and back, and keeps those bytes in the user defaults.
 */
#include "clipboard/ClipboardSettings.h"

#include "base/Json.h"
#include "platform/UserDefaults.h"

namespace varnok {

std::vector<std::string> ClipboardSettings::defaultIgnored() {
    return {"com.1password.1password", "com.agilebits.onepassword7", "com.apple.keychainaccess", "com.apple.Passwords"};
}

std::string ClipboardSettings::encode() const {
    OrderedJson j = OrderedJson::object();
    j["days"] = days;
    j["maxCount"] = maxCount;
    j["ignoredApps"] = ignoredApps;
    return compactJson(j);
}

ClipboardSettings ClipboardSettings::decode(std::string_view bytes) {
    const Json doc = parseJson(bytes);
    const JsonValue v(doc);
    v.requireObject();
    ClipboardSettings s;
    // A missing key throws, so a caller gets all three values or none, never a mix of stored and
    // default ones. The numbers are not held to the offered choices: 45 days reads as 45.
    s.days = v.required<std::int64_t>("days");
    s.maxCount = v.required<std::int64_t>("maxCount");
    s.ignoredApps = v.required<std::vector<std::string>>("ignoredApps");
    return s;
}

ClipboardSettings ClipboardSettings::load(const platform::UserDefaults& defaults) {
    const auto bytes = defaults.data(key);
    // Nothing stored yet, as on a first run, gives the defaults.
    if (!bytes) return {};
    try {
        return decode(*bytes);
    } catch (const JsonError&) {
        return {};
    }
}

void ClipboardSettings::save(platform::UserDefaults& defaults) const { defaults.setData(key, encode()); }

} // namespace varnok
