/*
 * Chooses a date pattern by interface language: the Japanese one goes back unchanged, otherwise
 * bestDatePattern resolves the skeleton for the installed locale, or for ICU's default when that
 * is empty.
 */
#include "base/L10nDate.h"

#include "base/L10n.h"
#include "base/Text.h"

#include <unicode/locid.h>

namespace varnok {

bool L10nDate::isJapanese() {
    const auto localizations = Localization::current().preferredLocalizations();
    return localizations.empty() || localizations.front().starts_with("ja");
}

std::string L10nDate::format(std::string_view ja, std::string_view templ) {
    if (isJapanese()) return std::string(ja);
    std::string locale = Localization::current().locale;
    if (locale.empty()) locale = icu::Locale::getDefault().getName();
    return bestDatePattern(templ, locale).value_or(std::string(templ));
}

} // namespace varnok
