#pragma once
// Where the install folder stands and what it should be called: whether it may be replaced in
// place, and the folder name its Info.json asks for.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::UpdateInstaller {

// Whether the install folder at installFolder (links resolved by the caller) may be swapped: it
// holds an Info.json, lies in no synced, removable or mounted place (unless allowAnywhere), and
// both it and its parent are writable for this user.
bool canReplace(const std::filesystem::path& installFolder, bool allowAnywhere);

// The folder name CFBundleName asks for; none when it names none or one that is no plain path
// component (empty, ".", "..", holding "/" or NUL, or starting with "-").
std::optional<std::string> expectedFileName(std::string_view infoJson);

// A last rename attempt at lastAttempt blocks another until 600 s have passed; one later than now
// (a clock set back) blocks nothing.
bool renameAllowed(double now, double lastAttempt);

} // namespace varnok::UpdateInstaller
