#pragma once
// Every setting the user builds up (launcher entries, remap rules, palettes, macros with their
// images, the window and presentation settings) in one ".varnokbackup" file, and such a file read
// back in place of the current settings after those are kept as a safety copy in this Mac's
// "読み込む前の控え", where the ten newest stay.
//
// Stateless. The dialogues reach the model through Host and the user through the seam's dialogs.
// Main thread.

#include "base/Scheduler.h"
#include "macro/Macro.h"
#include "palette/KeyPalette.h"
#include "present/PresentSettings.h"
#include "remap/RemapRule.h"
#include "settings/LaunchEntry.h"
#include "window/WindowSettings.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class Store;
namespace platform {
class Dialogs;
class FileSystem;
class Workspace;
} // namespace platform

namespace SettingsBackup {

inline constexpr const char* ext = "varnokbackup";
inline constexpr std::size_t keep = 10;
inline constexpr const char* appName = "Varnok";
inline constexpr const char* safetyFolderName = "読み込む前の控え";

// In this Mac's local folder, never shared.
std::filesystem::path safetyFolder(const Store& store);

struct Content {
    std::string app = appName;
    std::string version;
    TimePoint madeAt = 0;   // whole seconds in the file
    std::string mac;
    std::vector<LaunchEntry> entries;
    std::vector<RemapRule> rules;
    std::vector<KeyPalette> palettes;
    std::vector<Macro> macros;
    std::map<std::string, std::string> images;   // file name → bytes
    std::optional<WindowSettings> window;
    std::optional<PresentSettings> present;

    // "ランチャー 3件・キーの割り当て 5件・パレット 2つ・マクロ 4つ・画像 1枚"
    std::string summary() const;
    bool operator==(const Content&) const = default;
};

// A file refused as a whole; what() is for the user.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

std::string encode(const Content& content);
// Throws Failure for anything that is not this program's backup.
Content decode(std::string_view bytes);

// The files directly in the folder: not hidden, not folders, not empty.
std::map<std::string, std::string> images(const std::filesystem::path& folder);
// A name that stays inside the folder it is written to: not empty, not "." or "..", no "/" or
// NUL, no leading ".".
bool plainName(std::string_view name);

using Remove = std::function<void(const std::filesystem::path&)>;
// Moves to the trash through the file system, ignoring a failure.
Remove trashRemoval(platform::FileSystem& files);
// "読み込む前 yyyyMMdd-HHmmss.varnokbackup" in the zone (empty: the process's); a name taken goes
// on to the next free second, so no copy replaces another. Prunes, sparing the one written, and
// returns it. Throws when the folder cannot be made or the copy not written.
std::filesystem::path writeSafetyCopy(const Content& content, const std::filesystem::path& folder, TimePoint now,
                                      const Remove& remove, const std::string& zone = {});
// Keeps the `keep` greatest names ending in ".varnokbackup", counting `spare` among them whatever
// its name; other files are never touched.
void prune(const std::filesystem::path& folder, const Remove& remove,
           const std::optional<std::filesystem::path>& spare = std::nullopt);

// What the dialogues ask of the model.
class Host {
public:
    virtual ~Host() = default;
    virtual Content backupContent() = 0;
    // True when every list was written; a failed write has said so itself.
    virtual bool applyBackup(const Content& content) = 0;
    virtual void backupNotice(const std::string& text, bool failed) = 0;
};

struct Dialogue {
    Host& host;
    platform::Dialogs& dialogs;
    platform::FileSystem& files;
    const Store& store;
    const Scheduler& clock;
    std::string zone;   // empty: the process's
};

// The save panel, then the file ("export" is the language's word).
void exportFile(const Dialogue& d);
// The open panel, the question, the safety copy, then the settings.
void importFile(const Dialogue& d);
// Makes the folder when it can and shows it.
void revealSafetyFolder(const Store& store, platform::FileSystem& files, platform::Workspace& workspace);

} // namespace SettingsBackup

} // namespace varnok
