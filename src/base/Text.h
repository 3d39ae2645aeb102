#pragma once
// Text helpers over ICU. Strings are UTF-8 everywhere; counts and cuts are in user-perceived
// characters (grapheme clusters) unless a name says otherwise.

#include "base/Scheduler.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// Whether text is well-formed UTF-8 (what a JSON writer can store).
bool isValidUtf8(std::string_view text);

// Ill-formed UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

std::size_t graphemeCount(std::string_view utf8);
// The first n grapheme clusters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view utf8, std::size_t n);
// The last n grapheme clusters (the whole text when it has fewer).
std::string graphemeSuffix(std::string_view utf8, std::size_t n);

// Full Unicode upper-casing in the root locale: "ß" becomes "SS".
std::string toUpperFull(std::string_view utf8);
std::string toLowerFull(std::string_view utf8);
// Unicode canonical composition (NFC); ill-formed UTF-8 becomes U+FFFD first.
std::string composedNFC(std::string_view utf8);

// Removes Unicode white space (including U+3000 and line breaks) from both ends.
std::string trimWhitespace(std::string_view utf8);
// Removes tabs and spaces of every width (U+3000 included) from both ends; line breaks stay.
std::string trimSpaces(std::string_view utf8);
// The parts with the separator between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// An application's name as shown: only the bundle's own trailing ".app" goes ("My.appliance.app" is
// "My.appliance"; ".app" alone stays).
std::string withoutAppSuffix(std::string name);
// The last path component, as the system names a file ("/a/b/" gives "b", "~/Documents" gives
// "Documents").
std::string lastPathComponent(std::string_view path);

// Text order as a file manager sorts names: by the collation of the formatting locale (the
// default one when empty), numbers inside the text by value, case ignored. Negative, 0 or positive.
int compareLocalizedStandard(std::string_view a, std::string_view b, std::string_view localeId = {});
// The same order as bytes: two keys compare as their texts do under compareLocalizedStandard, so a
// list sorted often makes each text's key once.
std::string localizedSortKey(std::string_view text, std::string_view localeId = {});

// Unicode case folding, for comparisons that ignore case: a folded text contains a folded part
// exactly when the texts contain each other case aside.
std::string foldedCase(std::string_view utf8);

// Cuts text into runs of at most maxUnits UTF-16 code units, each filled as far as it goes and cut
// at grapheme boundaries; a single cluster longer than maxUnits is cut between code points. A
// surrogate pair is never split. Empty text gives no runs.
std::vector<std::string> utf16Runs(std::string_view text, std::size_t maxUnits = 20);

// Formats t with an ICU date pattern ("y年M月d日 H:mm"). An empty timeZoneId means the process's
// default zone; a zone id ICU does not know formats as GMT. A pattern ICU rejects gives "".
std::string formatDate(TimePoint t, std::string_view icuPattern, std::string_view localeId = "ja_JP",
                       std::string_view timeZoneId = {});

// Reads text whole with an ICU date pattern, strictly (no field out of its range, nothing left
// over); none otherwise. The zone as for formatDate.
std::optional<TimePoint> parseDate(std::string_view text, std::string_view icuPattern, std::string_view localeId = "en_US_POSIX",
                                   std::string_view timeZoneId = {});
// The process's time zone now, as ICU names it.
std::string defaultTimeZoneId();

// Whether ICU reads localeId as a real locale: not bogus ("aaaaaaaaaaaa", "Y/zoneinfo/l") and
// expressible as a language tag. ICU's formatters can crash on the others.
bool isUsableLocale(std::string_view localeId);

// The locale's date pattern for a skeleton of field letters ("MMMd Hmm"), or nullopt. Both date
// functions use ICU's default locale (or the root one) in place of a locale that is not usable.
std::optional<std::string> bestDatePattern(std::string_view skeleton, std::string_view localeId);

// Decimal text with at most maxFractionDigits digits after a "." and no grouping, whatever the
// process locale: 0.5 → "0.5", 2.0 → "2", 1234.5 → "1234.5".
std::string formatNumber(double value, int maxFractionDigits);

// An ICU regular expression. Copies share the compiled pattern; matching is const and stateless.
class Regex {
public:
    static std::optional<Regex> compile(std::string_view pattern, bool caseInsensitive = false,
                                        std::string* error = nullptr);

    bool search(std::string_view text) const;
    // The whole first match followed by its capture groups (an unmatched group is ""); empty when
    // nothing matches.
    std::vector<std::string> firstMatchGroups(std::string_view text) const;
    // ICU replacement syntax: "$1" names a group, "\$" is a dollar sign.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

    const std::string& pattern() const { return pattern_; }

    struct Compiled;

private:
    Regex(std::shared_ptr<const Compiled> compiled, std::string pattern)
        : compiled_(std::move(compiled)), pattern_(std::move(pattern)) {}
    std::shared_ptr<const Compiled> compiled_;
    std::string pattern_;
};

} // namespace varnok
