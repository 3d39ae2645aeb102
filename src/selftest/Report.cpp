/*
 * Formats results and figures into the report's lines and joins them into one text; each function
 * works from its arguments alone, so the caller does the measuring, counting and ordering.
 */
#include "selftest/Report.h"

#include "checks/SelfTest.h"

namespace varnok::SelfTest {

std::string resultLine(std::string_view title, bool ok, const std::optional<std::string>& detail) {
    // A detail given with a passed result is dropped.
    if (ok) return "OK " + std::string(title);
    return "NG " + std::string(title) + "\n    " + detail.value_or("");
}

std::string breakdownLine(int round, std::string_view area, double before, double after, double released,
                          double peak) {
    // Only the change is computed: 40 before and 42.5 after print "+2.5 MB".
    return "メモリの内訳 " + std::to_string(round) + "周目 " + std::string(area) + ": " +
           format("%+.1f", after - before) + " MB（" + format("%.1f MB", after) + "、返したあと " +
           format("%.1f MB", released) + "、ここまでの最大 " + format("%.1f MB", peak) + "）";
}

std::string roundEndLine(int round, double footprint) {
    return "メモリ " + std::to_string(round) + "周目の終わり: " + format("%.1f MB", footprint);
}

std::string totalsLine(int passed, int failed) {
    return "合計: OK " + std::to_string(passed) + " / NG " + std::to_string(failed);
}

std::string reportText(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator goes in front of each line but the first, so an empty list gives an empty
        // text.
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace varnok::SelfTest
