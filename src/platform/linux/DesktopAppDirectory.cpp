/*
 * Answers questions about installed applications by reading the .desktop files under folders_. A
 * lookup goes from an id to a path and then to the name in that file, while the pickable list
 * walks the folders and goes from files to ids. Both take the folders in their given order, so the
 * order decides which entry an id means. Nothing is cached: each call reads the disk again.
 */
#include "platform/linux/DesktopAppDirectory.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFileInfo.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <set>

namespace varnok::platform {

std::optional<std::filesystem::path> DesktopAppDirectory::applicationPath(std::string_view bundleID) const {
    return DesktopEntry::find(bundleID, folders_);
}

std::optional<std::string> DesktopAppDirectory::displayName(std::string_view bundleID) const {
    const auto path = applicationPath(bundleID);
    if (!path) return std::nullopt;
    const auto entry = DesktopEntry::read(*path);
    if (!entry) return std::nullopt;
    return entry->name(DesktopFileInfo::languages());
}

std::optional<std::vector<InstalledApp>> DesktopAppDirectory::pickableApplications() const {
    std::vector<InstalledApp> out;
    std::set<std::string> seen;
    const std::vector<std::string> languages = DesktopFileInfo::languages();
    for (const auto& folder : folders_) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Files directly in the folder have depth 0, so entries up to four subfolders down are
            // still found.
            if (it.depth() > 3) it.disable_recursion_pending();
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec)) files.push_back(it->path());
        }
        // A directory is read in no fixed order; sorting makes it predictable which of two files
        // with one id is kept.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            const std::string id = DesktopEntry::fileID(path, folders_);
            // A later folder's entry of an id is hidden by the first, even by a Hidden one.
            if (!seen.insert(id).second) continue;
            const auto entry = DesktopEntry::read(path);
            // An entry without a Type counts as an application; links and folders are left out.
            if (!entry || entry->value("Type").value_or("Application") != "Application") continue;
            if (entry->value("NoDisplay") == "true" || entry->value("Hidden") == "true") continue;
            const auto name = entry->name(languages);
            if (!name || name->empty()) continue;
            out.push_back({id, *name, path});
        }
    }
    // In the language the names were read in: the C locale would compare plain bytes.
    QCollator collator(QLocale(QString::fromStdString(languages.empty() ? std::string("ja") : languages.front())));
    // Numbers compare by value, so "App 2" comes before "App 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&collator](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return out;
}

} // namespace varnok::platform
