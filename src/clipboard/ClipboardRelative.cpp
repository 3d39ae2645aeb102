/*
 * Turns a moment into a short or a long date text, both under one locale id held for the whole
 * process.
 */
#include "clipboard/ClipboardRelative.h"

#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"

#include "platform/Environment.h"

#include <map>

namespace varnok::ClipboardRelative {

namespace {
std::string& chosen() {
    static std::string id = "ja_JP";
    return id;
}
const std::string& locale() { return chosen(); }
} // namespace

void useLocaleOf(const platform::Environment& env) {
    std::map<std::string, std::string> read;
    // The reader wants plain C strings, so each value found is stored in the map, which keeps the
    // pointers good until this function ends.
    const std::string id = formattingLocaleFromEnvironment([&](const char* name) -> const char* {
        const auto value = env.get(name);
        return value ? read.insert_or_assign(name, *value).first->second.c_str() : nullptr;
    });
    chosen() = id.empty() ? std::string("ja_JP") : id;
}

std::string text(TimePoint at, TimePoint now) {
    const std::string loc = locale();
    // The two days are compared as digits: 23:59 seen two minutes later is already another day and
    // shows month and day.
    const bool today = formatDate(at, "yyyyMMdd", "en_US_POSIX") == formatDate(now, "yyyyMMdd", "en_US_POSIX");
    return formatDate(at, today ? std::string("H:mm") : L10nDate::format("M/d", "Md"), loc);
}

std::string full(TimePoint at) { return formatDate(at, L10nDate::format("M月d日 H:mm", "MMMd Hmm"), locale()); }

} // namespace varnok::ClipboardRelative
