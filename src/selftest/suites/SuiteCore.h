#pragma once
// What several suites read of the program's core through the runner.

#include "macro/MacroCheck.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::SelfTest {

class Runner;

// The checks of this machine, as the program reads its drafts with them.
MacroCheck::Machine machineCheck(const Runner& runner);
// The user's home folder as the platform knows it; empty without a core.
std::filesystem::path homeFolder(const Runner& runner);
// Whether path lies inside folder, whole path components compared ("/home/ab" is not in "/home/a").
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The sample shared data folder of the Claude Code checks; it need not exist.
const std::filesystem::path& sampleDataFolder();
// The element after the first one equal to flag; none when flag is missing or last.
std::optional<std::string> argumentAfter(const std::vector<std::string>& list, std::string_view flag);

} // namespace varnok::SelfTest
