/*
 * Answers application lookups from a table of demo entries, filled once by the constructor, and
 * passes what the table lacks to the platform's services. Either service pointer may be null; an
 * unknown application then gives an empty result, false or the plain file name. Both are borrowed
 * and must outlive this object.
 */
#include "app/views/snapshot/SnapshotApps.h"

#include "keyboard/DemoSample.h"

#include <algorithm>
#include <array>

namespace varnok {

SnapshotApps::SnapshotApps(const platform::AppDirectory* apps, platform::FileInfo* files)
    : apps_(apps), files_(files) {
    static constexpr std::array<std::uint32_t, 7> tints{0x2F7FD8, 0xE2B33C, 0xE0533F, 0x3D8BE0,
                                                        0x4A90D9, 0xE94B6A, 0x7B8590};
    // Tints go round in entry order: an eighth entry would take the first colour again.
    std::size_t i = 0;
    for (const LaunchEntry& e : DemoSample::entries())
        demo_[e.appPath] = App{e.bundleID.value_or(""), e.title, tints[i++ % tints.size()]};
}

const SnapshotApps::App* SnapshotApps::at(const std::filesystem::path& path) const {
    // Only the path asked for is normalized, so /a/../b finds an entry stored as /b; stored paths
    // must already be in normal form.
    auto it = demo_.find(path.lexically_normal());
    return it == demo_.end() ? nullptr : &it->second;
}

std::optional<std::filesystem::path> SnapshotApps::applicationPath(std::string_view bundleID) const {
    for (const auto& [path, app] : demo_)
        if (app.bundleID == bundleID) return path;
    return apps_ ? apps_->applicationPath(bundleID) : std::nullopt;
}

std::optional<std::string> SnapshotApps::displayName(std::string_view bundleID) const {
    for (const auto& [path, app] : demo_)
        if (app.bundleID == bundleID) return app.name;
    return apps_ ? apps_->displayName(bundleID) : std::nullopt;
}

// Lists the demo entries alone, so the result holds a value even without platform services, and
// SnapshotRun dereferences it unchecked.
std::optional<std::vector<platform::InstalledApp>> SnapshotApps::pickableApplications() const {
    std::vector<platform::InstalledApp> out;
    for (const auto& [path, app] : demo_) out.push_back({app.bundleID, app.name, path});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

bool SnapshotApps::exists(const std::filesystem::path& path) const {
    return at(path) || (apps_ && apps_->exists(path));
}

std::optional<std::string> SnapshotApps::bundleIdentifier(const std::filesystem::path& path) const {
    if (const App* app = at(path)) return app->bundleID;
    return files_ ? files_->bundleIdentifier(path) : std::nullopt;
}

std::string SnapshotApps::displayName(const std::filesystem::path& path) const {
    // A demo path gives its file name, not the entry's title as the bundle ID overload does.
    if (at(path)) return path.filename().string();
    return files_ ? files_->displayName(path) : path.filename().string();
}

platform::FileIcon SnapshotApps::icon(const std::filesystem::path& path) const {
    if (const App* app = at(path)) {
        platform::FileIcon icon;
        icon.kind = platform::FileIcon::Kind::letter;
        // Takes one whole UTF-8 character, not one byte: in 設 the second and third bytes start
        // with the bits 10, so n stops at 3.
        std::size_t n = 1;
        while (n < app->name.size() && (static_cast<unsigned char>(app->name[n]) & 0xC0) == 0x80) ++n;
        icon.letter = app->name.substr(0, n);
        icon.tint = app->tint;
        icon.path = path;
        return icon;
    }
    return files_ ? files_->icon(path) : platform::FileIcon{};
}

void SnapshotApps::showInFileManager(const std::filesystem::path&) {}

} // namespace varnok
