/*
 * Holds the behaviour of a launcher entry: converting between tap kinds and press counts, finding
 * its application on disk, wording its description and mapping it to JSON. Finding the application
 * needs an AppDirectory from the caller, so an entry keeps no link to the platform.
 */
#include "settings/LaunchEntry.h"

#include "base/JsonFields.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "platform/AppDirectory.h"

#include <system_error>

namespace varnok {

int count(TapKind kind) {
    switch (kind) {
    case TapKind::single: return 1;
    case TapKind::double_: return 2;
    case TapKind::triple: return 3;
    }
    return 1;
}

std::string label(TapKind kind) {
    switch (kind) {
    case TapKind::single: return L("1回");
    case TapKind::double_: return L("2回押し");
    case TapKind::triple: return L("3回押し");
    }
    return {};
}

// Undoes count() for 1 to 3 and clamps the rest: 0 gives single and 5 gives triple.
TapKind tapKindForCount(int presses) {
    if (presses <= 1) return TapKind::single;
    if (presses == 2) return TapKind::double_;
    return TapKind::triple;
}

// The other members keep their defaults, so the entry is enabled, has a fresh random id and has no
// key yet.
LaunchEntry LaunchEntry::make(std::string title, std::string appPath, std::optional<std::string> bundleID) {
    LaunchEntry entry;
    entry.title = std::move(title);
    entry.appPath = std::move(appPath);
    entry.bundleID = std::move(bundleID);
    return entry;
}

// The stored path wins while something is there, even if bundleID would lead elsewhere. The result
// may not exist, because the stored path is also the last resort.
std::filesystem::path LaunchEntry::appURL(const platform::AppDirectory& apps) const {
    std::filesystem::path here(appPath);
    if (apps.exists(here)) return here;
    if (bundleID) {
        if (auto found = apps.applicationPath(*bundleID)) return *found;
    }
    return here;
}

// Tests the resolved path, so an application that has moved still counts when its bundleID finds
// it.
bool LaunchEntry::appExists(const platform::AppDirectory& apps) const { return apps.exists(appURL(apps)); }

// Steps take precedence over a file to open, and an empty openPath counts as none.
std::string LaunchEntry::actionText() const {
    if (!afterSteps.empty()) return L("開いて、%@手の操作", std::to_string(afterSteps.size()));
    if (openPath && !openPath->empty()) return L("「%@」を開く", lastPathComponent(*openPath));
    return L("開く・前に出す");
}

namespace {
// One table serves reading and writing. A new member also needs its place in the direct reader of
// LaunchEntriesText.cpp and in the hash.
constexpr auto kEntryFields = jsonFields(
    idField("id", &LaunchEntry::id),
    field("title", &LaunchEntry::title),
    field("appPath", &LaunchEntry::appPath),
    field("bundleID", &LaunchEntry::bundleID),
    field("key", &LaunchEntry::key),
    field("tap", &LaunchEntry::tap),
    field("openPath", &LaunchEntry::openPath),
    field("reopenWindow", &LaunchEntry::reopenWindow),
    field("excludedBundleIDs", &LaunchEntry::excludedBundleIDs),
    field("enabled", &LaunchEntry::enabled),
    field("kmMacroUID", &LaunchEntry::kmMacroUID),
    field("afterSteps", &LaunchEntry::afterSteps));
} // namespace

LaunchEntry JsonTraits<LaunchEntry>::read(const JsonValue& v) { return kEntryFields.read(v); }

Json JsonTraits<LaunchEntry>::write(const LaunchEntry& e) { return kEntryFields.write(e); }

} // namespace varnok
