/*
 * Turns the raw text of the switches into a round count and a set of area names, and words the
 * filter's report line and its refusal. parseOnly splits and normalises the names but does not
 * check them against kAreaNames. Its set goes to filterRefusal first, and only a set that passes
 * there is fit for filterLine, which silently leaves out names that are not in the table.
 */
#include "selftest/Options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace varnok::SelfTest {

namespace {

// The length of the blank (a Unicode space separator or a tab) at the front of s, 0 when none.
std::size_t leadingBlank(std::string_view s) {
    static constexpr std::string_view blanks[] = {
        "\t", " ", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
    for (std::string_view b : blanks)
        if (s.substr(0, b.size()) == b) return b.size();
    return 0;
}

std::size_t trailingBlank(std::string_view s) {
    // The longest blank in the table takes three bytes in UTF-8, so tails of one, two and three
    // bytes are tried, and a blank counts only when it fills the whole tail.
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (leadingBlank(s.substr(s.size() - n)) == n) return n;
    return 0;
}

std::string trimmedLower(std::string_view s) {
    while (std::size_t n = leadingBlank(s)) s.remove_prefix(n);
    while (std::size_t n = trailingBlank(s)) s.remove_suffix(n);
    std::string out(s);
    // Only ASCII letters change; the bytes of multi-byte characters lie outside A to Z and stay as
    // they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isArea(const std::string& name) {
    return std::find(kAreaNames.begin(), kAreaNames.end(), name) != kAreaNames.end();
}

} // namespace

int parseRounds(const std::optional<std::string>& value) {
    if (!value) return 1;
    std::string_view s = *value;
    // std::from_chars accepts a minus but no plus, so one plus is dropped: "+5" gives 5, while
    // "++5" fails the digit test and gives 1.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const std::string_view digits = !s.empty() && s.front() == '-' ? s.substr(1) : s;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 1;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // A number too large for 64 bits ends here with 1, whereas "999" parses and is clamped to 20,
    // and "-3" to 1.
    if (ec != std::errc() || end != s.data() + s.size()) return 1;
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, kMaxRounds));
}

std::optional<std::set<std::string>> parseOnly(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    std::set<std::string> names;
    std::string_view rest = *value;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a further comma the piece is the whole rest. "Keys, menu," gives "keys" and
        // "menu", and "," alone gives an empty set.
        const std::string_view piece = rest.substr(0, comma);
        // A piece of blanks only is kept as its empty name: it is no area, and the refusal says so.
        if (!piece.empty()) names.insert(trimmedLower(piece));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

std::string filterLine(const std::set<std::string>& only) {
    std::string names;
    for (std::string_view a : kAreaNames) {
        if (!only.contains(std::string(a))) continue;
        if (!names.empty()) names += ",";
        names += a;
    }
    return "絞り込み: " + names + "（全部を流すのは VARNOK_SELFTEST_ONLY を付けないとき）";
}

std::optional<std::string> filterRefusal(const std::set<std::string>& only) {
    std::vector<std::string> strangers;
    for (const std::string& name : only)
        if (!isArea(name)) strangers.push_back(name);
    // An empty set has no strangers but is refused too, with nothing listed between the brackets.
    if (strangers.empty() && !only.empty()) return std::nullopt;
    std::string listed;
    for (const std::string& s : strangers) listed += (listed.empty() ? "" : "・") + s;
    std::string all;
    for (std::string_view a : kAreaNames) all += (all.empty() ? "" : ",") + std::string(a);
    return "VARNOK_SELFTEST_ONLY に知らない分野があります（" + listed + "）。使える名前: " + all;
}

} // namespace varnok::SelfTest
