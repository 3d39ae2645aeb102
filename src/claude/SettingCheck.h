#pragma once
// The setting-draft checker: reads one draft file of rules, palettes and launcher entries against
// the user's current settings, turns the texts drafts are written in (key names, modifier words,
// macro and palette names) into stored values, and words whatever is wrong. It never changes a file
// and never throws. The same check prints the report of "varnok --check".

#include "base/JsonFwd.h"
#include "claude/SettingDraft.h"
#include "macro/Macro.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class Store;
namespace platform { struct Platform; }

namespace SettingCheck {

// --- key names ------------------------------------------------------------------------------------

// Side-specific modifier names, fn and the two layer keys, to SideMod bits.
const std::map<std::string, std::uint64_t, std::less<>>& sideNames();
// Source-key names looked up before KeyCombo::keyNames: the modifier keys by side, fn, Caps Lock,
// かな and 英数.
const std::map<std::string, std::uint32_t, std::less<>>& specialKeys();

struct FromKey {
    std::uint32_t code = 0;
    std::uint64_t mods = 0;   // SideMod bits
    bool anySide = false;     // only generic modifiers were named: either side matches
    bool operator==(const FromKey&) const = default;
};
// A rule's source key: "ctrl+shift+t", "rcmd+k", "kana+h", "rcmd", "capslock".
std::optional<FromKey> parseFrom(std::string_view text);
// A target's added modifiers as KeyCombo bits: "ctrl+opt+shift+cmd", "fn"; none when nothing reads.
std::optional<std::uint32_t> parseMods(std::string_view text);

// --- what a draft is checked against ---------------------------------------------------------------

struct Context {
    std::vector<Macro> macros{};
    std::vector<KeyPalette> palettes{};
    std::vector<RemapRule> rules{};
    std::vector<LaunchEntry> entries{};
    // The installed application with a bundle identifier; none here by default.
    std::function<std::optional<std::filesystem::path>(const std::string& bundleID)> appURL =
        [](const std::string&) { return std::optional<std::filesystem::path>(); };
    // Whether something is at the path as given.
    std::function<bool(const std::filesystem::path&)> exists = [](const std::filesystem::path& path) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    };
    // What the file manager knows: the bundle identifier at a path and the name it shows.
    std::function<std::optional<std::string>(const std::filesystem::path&)> bundleIdentifier =
        [](const std::filesystem::path&) { return std::optional<std::string>(); };
    std::function<std::string(const std::filesystem::path&)> displayName = [](const std::filesystem::path& path) {
        return path.filename().string();
    };
    std::filesystem::path home{};   // what a leading "~" stands for

    // The four look-ups and the home folder of a platform: its AppDirectory, the file system as
    // given, its FileInfo.
    static Context over(const platform::Platform& platform);
    // The same with the lists of the current place's files; one that is missing, not yet arrived
    // or unreadable is empty.
    static Context disk(const Store& store, const platform::Platform& platform);
};

// --- the check --------------------------------------------------------------------------------------

SettingDraft load(const std::filesystem::path& file, const Context& context);
// The check of a file's bytes, as load reads them.
SettingDraft check(std::string_view bytes, const std::filesystem::path& url, const Context& context);

// The readers load uses, in the order it calls them. Each appends to the draft being built; the
// objects are converted in place, so that nothing of an outside document is copied.
void readPalette(Json& object, const std::string& label, const Context& context, SettingDraft& into);
void readRule(Json& object, const std::string& label, const Context& context, const std::vector<KeyPalette>& palettes,
              SettingDraft& into);
// The value under "do" or "hold" (null when there is none); problems appended, none on success.
std::optional<RemapTarget> target(Json* value, const std::string& label, const Context& context,
                                  const std::vector<KeyPalette>& palettes, std::vector<std::string>& problems);
void readEntry(const Json& object, const std::string& label, const Context& context, SettingDraft& into);
// The words for an error of the stored-value readers: the wrong type or an unreadable value with
// where it happened, else the error's own text.
std::string why(const JsonError& error);

// --- the command line ---------------------------------------------------------------------------------

// Whether "--check" hands the file to the macro check: anything but a JSON object with "rules",
// "palettes" or "entries" and without "steps", an unreadable file included.
bool looksLikeMacro(const std::string& path, const std::filesystem::path& home);
// Prints the report; 0 when the draft can be adopted, 1 when it cannot or does not read.
int commandLine(const std::string& path, std::ostream& out, const Context& context);
// The same against the current place's settings through a store over the platform, with key names
// from its keyboard layout while the report is written.
int commandLine(const std::string& path, std::ostream& out, const platform::Platform& platform);

} // namespace SettingCheck

} // namespace varnok
