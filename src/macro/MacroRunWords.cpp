/*
 * Turns a run's stored result word and time into what the list shows, in the interface language.
 */
#include "macro/MacroRunWords.h"

#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"

namespace varnok::MacroRunWords {

Label label(const std::string& result) {
    if (result == "ok") return {"check_circle", Tone::good, L("動いた")};
    if (result == "missing") return {"warning", Tone::warn, L("一部できなかった")};
    if (result == "refused") return {"warning", Tone::warn, L("許可がない")};
    if (result == "cancelled") return {"block", Tone::sub, L("途中でやめた")};
    return {"error", Tone::stop, L("止まった")};
}

// The offset inside the text fixes the moment; zone decides only how it is shown, so 23:40+09:00
// reads 14:40 in UTC.
std::string when(const std::string& at, const std::string& zone) {
    const auto date = parseDate(at, "yyyy-MM-dd'T'HH:mm:ssXXX", "en_US_POSIX");
    if (!date) return at;
    return formatDate(*date, L10nDate::format("M月d日 H:mm", "MMMd Hmm"), L10nDate::isJapanese() ? "ja_JP" : "", zone);
}

} // namespace varnok::MacroRunWords
