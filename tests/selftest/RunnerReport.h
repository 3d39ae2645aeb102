#pragma once
// What the runner fixtures share: links that let every step pass, the report read back, and the
// results a runner recorded.

#include "base/Files.h"
#include "selftest/Runner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnok::testing {

// A test empties or replaces the links it is about.
inline SelfTest::RunnerLinks passingRunnerLinks() {
    SelfTest::RunnerLinks l;
    l.trusted = [] { return true; };
    l.otherInstances = [] { return std::vector<std::int32_t>{}; };
    l.configureTap = [] { return true; };
    l.stopTap = [] {};
    l.buildAll = [] {};
    l.macroRun = []() -> Task<void> { co_return; };
    return l;
}

inline std::vector<std::string> reportFileLines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    const std::string text = readFile(file);
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

inline std::vector<std::string> reportLinesStartingWith(const std::filesystem::path& file, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : reportFileLines(file))
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// One recorded result: "OK title" or "NG title", its detail on the lines after it.
struct RecordedLine {
    bool ok = false;
    std::string title;
    std::string detail;
};

// The results a runner recorded so far, in order; its other lines left out.
inline std::vector<RecordedLine> recordedLines(const SelfTest::Runner& runner) {
    std::vector<RecordedLine> out;
    for (const std::string& l : runner.lines) {
        const bool ok = l.starts_with("OK ");
        if (!ok && !l.starts_with("NG ")) continue;
        RecordedLine line{ok, l.substr(3), {}};
        if (const auto nl = line.title.find("\n    "); nl != std::string::npos) {
            line.detail = line.title.substr(nl + 5);
            line.title.resize(nl);
        }
        out.push_back(line);
    }
    return out;
}

} // namespace varnok::testing
