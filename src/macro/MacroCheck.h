#pragma once
// Macro drafts: one macro a JSON file in "マクロの下書き" beside "macros.json", read into a draft
// with its problems in words; the report behind "--check"; listing, archiving and the writing
// guide for Claude Code.

#include "base/Scheduler.h"
#include "macro/Macro.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace varnok {

struct MacroDraft {
    std::filesystem::path url;
    std::optional<Macro> macro;
    std::optional<std::string> error;   // set exactly when macro is none
    std::string note;
    std::vector<std::string> problems;
    std::optional<TimePoint> modified;
    bool operator==(const MacroDraft&) const = default;
};

namespace MacroCheck {

// What the checks ask of the machine.
struct Machine {
    std::function<bool(const std::string& path)> exists;
    std::function<bool(const std::string& bundleID)> knowsApp;
    std::string home;
};
// The real file system; no application is known by its bundle identifier here.
Machine thisMachine(std::string home);

MacroDraft load(const std::filesystem::path& file, const Machine& machine);
// Where a reading error happened, as the drafts' messages name it: "steps[0].dx" gives "steps.0.dx".
std::string codingPath(const std::string& path);
std::vector<std::string> problems(const Macro& macro, const Machine& machine);
// Prints the report; the status is 0 when the draft can be adopted, else 1.
int commandLine(const std::string& path, std::ostream& out, const Machine& machine,
                const std::filesystem::path& workingFolder);

} // namespace MacroCheck

namespace MacroDrafts {
inline constexpr const char* folderName = "マクロの下書き";
inline constexpr const char* guideName = "書き方（Claude Code 向け）.md";
std::filesystem::path folder(const std::filesystem::path& macroDataFolder);
// The ".json" files of the folder (any case), hidden ones left out, sorted by name.
std::vector<std::filesystem::path> list(const std::filesystem::path& draftsFolder);
// Into draftsFolder/into as "yyyyMMdd-HHmmss-<name>"; throws FileError and never replaces.
void archive(const std::filesystem::path& draft, const std::filesystem::path& draftsFolder, const std::string& into,
             TimePoint now);
// Writes the guide unless it is there already as it is, or not yet arrived; never fails.
void installGuide(const std::filesystem::path& draftsFolder);
const std::string& guideText();
} // namespace MacroDrafts

} // namespace varnok
