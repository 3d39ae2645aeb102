#pragma once
// The report's lines as the runner writes them, and the file they make.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::SelfTest {

// "OK title", or "NG title", a line feed, four spaces and the detail (four spaces alone without one).
std::string resultLine(std::string_view title, bool ok, const std::optional<std::string>& detail);

// The memory breakdown of one area in round 1; -1 figures are printed as they are and enter the change.
std::string breakdownLine(int round, std::string_view area, double before, double after, double released,
                          double peak);

std::string roundEndLine(int round, double footprint);
std::string totalsLine(int passed, int failed);

// The lines joined by single line feeds, no line feed after the last.
std::string reportText(const std::vector<std::string>& lines);

} // namespace varnok::SelfTest
