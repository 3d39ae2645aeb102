#pragma once
// This Mac's snapshots of the whole macro list, one file a snapshot in its own folder of
// "マクロの履歴" beside "macros.json", and the earlier contents of one macro gathered from every
// Mac's folder. A burst of saves rewrites the newest snapshot for ten minutes after it was first
// written; a Mac keeps at most 60.
//
// seed and record run one at a time where the model writes its list (its background queue, or the
// flush at quit), given the data folder; versions and collapse keep no state and may run on any
// thread. The macro feature's center owns the one history and answers the
// model's history link with it.

#include "base/Scheduler.h"
#include "macro/Macro.h"
#include "base/HeldFolder.h"
#include "checks/SelfTest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok {

class Store;
namespace platform { class SystemLog; }

class MacroHistory {
public:
    static constexpr int keepCount = 60;
    static constexpr double mergeWindow = 600;
    static constexpr const char* folderTitle = "マクロの履歴";

    // zone: the zone the stamps are written and read in, taken now (empty: the process's).
    MacroHistory(const Store& store, Scheduler& scheduler, platform::SystemLog* log, std::string machine,
                 std::string zone = {});

    struct Entry {
        std::filesystem::path url;
        TimePoint date = 0;
        bool operator==(const Entry&) const = default;
    };
    struct Plan {
        enum class Kind { replace, skip, add } kind = Kind::add;
        TimePoint date = 0;   // replace only
        bool operator==(const Plan&) const = default;
    };
    struct Newest {
        TimePoint date = 0;
        const std::vector<Macro>* macros = nullptr;
    };
    struct Version {
        TimePoint date = 0;
        std::string mac;   // the folder it was found in
        Macro macro;
    };

    std::filesystem::path root() const;
    std::filesystem::path folder() const;
    // This Mac's folder of snapshots under a macro data folder.
    std::filesystem::path folderIn(const std::filesystem::path& dataFolder) const;
    // A Mac's name as one plain folder name; an empty one is "この Mac".
    static std::string folderName(const std::string& machine);
    std::string fileName(TimePoint date) const { return fileName(date, zone_); }
    std::optional<TimePoint> date(const std::string& fileName) const { return date(fileName, zone_); }
    // The same in a given zone (empty: the process's).
    static std::string fileName(TimePoint date, std::string_view zone);
    static std::optional<TimePoint> date(const std::string& fileName, std::string_view zone);
    // This Mac's snapshots, newest first.
    std::vector<Entry> entries() const { return entries(folder()); }
    std::vector<Entry> entries(const std::filesystem::path& folder) const;

    static Plan plan(std::optional<Newest> latest, const std::vector<Macro>& now, TimePoint at, bool mergeable = true);
    static std::optional<TimePoint> after(const Plan& plan, TimePoint now);
    static std::vector<TimePoint> overflow(std::vector<TimePoint> dates, int limit = keepCount);
    static bool sameContent(const Macro& a, const Macro& b);
    // Drops the items with the current content and merges runs of equal neighbours, keeping the
    // first of each (the newest, in newest-first order). Item needs a `macro` member.
    template <class Item>
    static std::vector<Item> collapse(const std::vector<Item>& items, const Macro& current) {
        std::vector<Item> out;
        for (const Item& item : items) {
            if (sameContent(item.macro, current)) continue;
            if (!out.empty() && sameContent(item.macro, out.back().macro)) continue;
            out.push_back(item);
        }
        return out;
    }
    // The current macro with the version's name, steps and triggers.
    static Macro applying(const Macro& version, const Macro& current);

    // Seventeen fixed checks of the rules above, in memory: no file, folder or cache is touched.
    static constexpr const char* checksTitle = "変えた履歴と戻す";
    static SelfTest::Results selfTestResults();

    // dataFolder: the macro data folder, read on the main thread (the store's place lives in the
    // user defaults, which only the main thread may read); the others read it here.
    void seed(const std::vector<Macro>& macros, std::optional<TimePoint> fileDate, const std::filesystem::path& dataFolder);
    void record(const std::vector<Macro>& macros, TimePoint now, const std::filesystem::path& dataFolder);
    void seed(const std::vector<Macro>& macros, std::optional<TimePoint> fileDate);
    void record(const std::vector<Macro>& macros, TimePoint now);
    void record(const std::vector<Macro>& macros) { record(macros, scheduler_.now()); }

    // Every Mac's earlier contents of the macro, newest first, collapsed against current.
    std::vector<Version> versions(const Uuid& id, const Macro& current, const std::filesystem::path& root) const;

private:
    struct Latest {
        TimePoint date = 0;
        std::vector<Macro> macros;
        bool mergeable = true;
    };
    // This Mac's folder under the data folder, made when missing; throws FileError, and
    // FolderLinkError where either folder is a link.
    // None when it is missing and create is false.
    std::optional<HeldFolder> hold(const std::filesystem::path& dataFolder, bool create) const;
    std::vector<Entry> entries(const HeldFolder& dir) const;
    void loadLatestOnce(const HeldFolder& dir);
    // Writes under the name in dir; throws.
    void write(const std::vector<Macro>& macros, const HeldFolder& dir, const std::string& name);
    void trim(const HeldFolder& dir);
    void log(const std::string& line) const;
    // The snapshot's text, as Store::encode of the list gives it; a macro unchanged since the last
    // write keeps its text, so a save after one edit encodes one macro.
    std::string encode(const std::vector<Macro>& macros);

    const Store& store_;
    Scheduler& scheduler_;
    platform::SystemLog* log_;
    std::string machine_;
    std::string zone_;
    std::optional<Latest> latest_;
    struct Encoded {
        Macro value;
        std::string text;   // indented as an element of the array
    };
    std::unordered_map<Uuid, Encoded> encoded_;
    bool latestLoaded_ = false;
};

} // namespace varnok
