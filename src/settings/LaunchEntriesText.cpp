/*
 * Reads the launcher's entries from JSON text, first with a direct reader that fills each
 * LaunchEntry in place, then with the library when that reader gives none. The member names, their
 * enumerators and the switch in the reader belong together and change together.
 */
#include "settings/LaunchEntriesText.h"

#include "base/Json.h"
#include "base/JsonReader.h"

#include <algorithm>
#include <array>

namespace varnok {

namespace {

// Each enumerator is the index of its name in kEntryMembers, so a new member goes to the same
// position in both lists, which is its alphabetical one.
enum EntryMember {
    entryAfterSteps, entryAppPath, entryBundleID, entryEnabled, entryExcludedBundleIDs, entryId, entryKey,
    entryKmMacroUID, entryOpenPath, entryReopenWindow, entryTap, entryTitle,
};
constexpr std::array<std::string_view, 12> kEntryMembers{
    "afterSteps", "appPath", "bundleID", "enabled", "excludedBundleIDs", "id", "key", "kmMacroUID",
    "openPath", "reopenWindow", "tap", "title",
};

// This checks the order of the names only, not that each one matches its enumerator.
static_assert(std::is_sorted(kEntryMembers.begin(), kEntryMembers.end()));

// The depth handed to a skip counts the arrays and objects around the value, as the library's quick
// parser counts them.
class LaunchEntriesReader : public JsonReader {
public:
    using JsonReader::JsonReader;

    bool entry(LaunchEntry& e) {
        // The depths follow the nesting: a value in an entry has the list and the entry around it,
        // hence 2; the key's own object makes 3; the afterSteps array and a step's object make 4.
        return identified(kEntryMembers, 2, entryId, e.id, [&](int member) {
            switch (member) {
            case entryAfterSteps: return list(e.afterSteps, [this](AfterStep& s) { return readAfterStep(*this, s, 4); }, Uuid{});
            case entryAppPath: return text(e.appPath);
            // The optional members are created just before they are read, so one that the text
            // leaves out stays empty.
            case entryBundleID: return text(e.bundleID.emplace());
            case entryEnabled: return boolean(e.enabled);
            case entryExcludedBundleIDs: return texts(e.excludedBundleIDs);
            case entryId: return uuid(e.id);
            case entryKey: return readKeyCombo(*this, e.key.emplace(), 3);
            case entryKmMacroUID: return text(e.kmMacroUID.emplace());
            case entryOpenPath: return text(e.openPath.emplace());
            case entryReopenWindow: return boolean(e.reopenWindow);
            case entryTap: return named(e.tap);
            case entryTitle: return text(e.title);
            default: return false;
            }
        });
    }
};

} // namespace

std::optional<std::vector<LaunchEntry>> readLaunchEntriesText(std::string_view text) {
    return readJsonList<&LaunchEntriesReader::entry>(text, Uuid{});
}

std::vector<LaunchEntry> decodeLaunchEntries(std::string_view text) {
    // The direct reading takes the usual file; the library reads the rest and words every error.
    if (auto direct = readLaunchEntriesText(text)) return std::move(*direct);
    return decodeJson<std::vector<LaunchEntry>>(text);
}

} // namespace varnok
