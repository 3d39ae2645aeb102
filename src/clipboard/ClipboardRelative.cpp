#include "clipboard/ClipboardRelative.h"

#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"

#include <cstdlib>

namespace varnok::ClipboardRelative {

namespace {
std::string locale() {
    const std::string id = formattingLocaleFromEnvironment([](const char* name) { return std::getenv(name); });
    return id.empty() ? std::string("ja_JP") : id;
}
} // namespace

std::string text(TimePoint at, TimePoint now) {
    const std::string loc = locale();
    const bool today = formatDate(at, "yyyyMMdd", "en_US_POSIX") == formatDate(now, "yyyyMMdd", "en_US_POSIX");
    return formatDate(at, today ? std::string("H:mm") : L10nDate::format("M/d", "Md"), loc);
}

std::string full(TimePoint at) { return formatDate(at, L10nDate::format("M月d日 H:mm", "MMMd Hmm"), locale()); }

} // namespace varnok::ClipboardRelative
