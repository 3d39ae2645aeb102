#pragma once
// The rows of the rule list: one rule each, except a run of Markdown-heading rules on the digit keys
// 1 to 6 that differ only in their digit, which is one row ordered by level. Pure; the caller passes
// the rules in display order.

#include "remap/RemapRule.h"

#include <cstdint>
#include <map>
#include <vector>

namespace varnok {

struct RemapRow {
    enum class Kind { one, headings };
    Kind kind = Kind::one;
    // One rule for `one`; two or more in level order for `headings`.
    std::vector<RemapRule> rules;

    const Uuid& id() const { return rules.front().id; }

    // Digit key code → heading level: 18 → 1, 19 → 2, 20 → 3, 21 → 4, 23 → 5, 22 → 6.
    static const std::map<std::uint32_t, std::int64_t>& digitLevel();
    static bool isHeadingRule(const RemapRule& rule);
    // Taken by value: a list passed as an rvalue moves its rules into the rows.
    static std::vector<RemapRow> rows(std::vector<RemapRule> rules);
};

} // namespace varnok
