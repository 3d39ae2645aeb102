#include "settings/LaunchEntry.h"

#include "base/Json.h"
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

TapKind tapKindForCount(int presses) {
    if (presses <= 1) return TapKind::single;
    if (presses == 2) return TapKind::double_;
    return TapKind::triple;
}

LaunchEntry LaunchEntry::make(std::string title, std::string appPath, std::optional<std::string> bundleID) {
    LaunchEntry entry;
    entry.title = std::move(title);
    entry.appPath = std::move(appPath);
    entry.bundleID = std::move(bundleID);
    return entry;
}

std::filesystem::path LaunchEntry::appURL(const platform::AppDirectory& apps) const {
    std::filesystem::path here(appPath);
    if (apps.exists(here)) return here;
    if (bundleID) {
        if (auto found = apps.applicationPath(*bundleID)) return *found;
    }
    return here;
}

bool LaunchEntry::appExists(const platform::AppDirectory& apps) const { return apps.exists(appURL(apps)); }

std::string LaunchEntry::actionText() const {
    if (!afterSteps.empty()) return L("開いて、%@手の操作", std::to_string(afterSteps.size()));
    if (openPath && !openPath->empty()) return L("「%@」を開く", lastPathComponent(*openPath));
    return L("開く・前に出す");
}

LaunchEntry JsonTraits<LaunchEntry>::read(const JsonValue& v) {
    v.requireObject();
    const auto id = v.optional<Uuid>("id");
    LaunchEntry entry{.id = id ? *id : Uuid::random()};
    entry.title = v.get<std::string>("title", "");
    entry.appPath = v.get<std::string>("appPath", "");
    entry.bundleID = v.optional<std::string>("bundleID");
    entry.key = v.optional<KeyCombo>("key");
    entry.tap = v.get<TapKind>("tap", TapKind::single);
    entry.openPath = v.optional<std::string>("openPath");
    entry.reopenWindow = v.get<bool>("reopenWindow", true);
    entry.excludedBundleIDs = v.get<std::vector<std::string>>("excludedBundleIDs", {});
    entry.enabled = v.get<bool>("enabled", true);
    entry.kmMacroUID = v.optional<std::string>("kmMacroUID");
    entry.afterSteps = v.get<std::vector<AfterStep>>("afterSteps", {});
    return entry;
}

Json JsonTraits<LaunchEntry>::write(const LaunchEntry& e) {
    JsonObjectWriter w;
    w.set("id", e.id)
        .set("title", e.title)
        .set("appPath", e.appPath)
        .set("bundleID", e.bundleID)
        .set("key", e.key)
        .set("tap", e.tap)
        .set("openPath", e.openPath)
        .set("reopenWindow", e.reopenWindow)
        .set("excludedBundleIDs", e.excludedBundleIDs)
        .set("enabled", e.enabled)
        .set("kmMacroUID", e.kmMacroUID)
        .set("afterSteps", e.afterSteps);
    return std::move(w).done();
}

} // namespace varnok
