/*
 * Gives a file's identifier, name and icon, and shows it in the file manager. The first three ask
 * isEntry() first: a desktop entry is answered through DesktopEntry, another file from its path
 * alone. Only the identifier depends on folders_, so the folders must be set before ids with
 * subfolders can come out right.
 */
#include "platform/linux/DesktopFileInfo.h"

#include "base/L10n.h"
#include "platform/linux/DesktopEntry.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace varnok::platform {

namespace {

// A folder whose name ends in .desktop is not an entry and is treated like other files.
bool isEntry(const std::filesystem::path& path) {
    std::error_code ec;
    return path.extension() == ".desktop" && std::filesystem::is_regular_file(path, ec);
}

} // namespace

// A language may appear twice, which does no harm as the first match wins. DesktopAppDirectory
// also sorts its names by the first one.
std::vector<std::string> DesktopFileInfo::languages() {
    const Localization& l = Localization::current();
    std::vector<std::string> out = l.preferredLocalizations();
    out.insert(out.end(), l.preferred.begin(), l.preferred.end());
    return out;
}

std::optional<std::string> DesktopFileInfo::bundleIdentifier(const std::filesystem::path& path) const {
    if (!isEntry(path)) return std::nullopt;
    return DesktopEntry::fileID(path, folders_);
}

std::string DesktopFileInfo::displayName(const std::filesystem::path& path) const {
    if (isEntry(path))
        if (const auto entry = DesktopEntry::read(path))
            if (auto name = entry->name(languages()); name && !name->empty()) return *name;
    // Also reached by an entry that cannot be read or has no name.
    return QFileInfo(QString::fromStdString(path.string())).fileName().toStdString();
}

FileIcon DesktopFileInfo::icon(const std::filesystem::path& path) const {
    FileIcon icon;
    std::error_code ec;
    // An empty or missing path gets the default FileIcon.
    if (path.empty() || !std::filesystem::exists(path, ec)) return icon;
    if (isEntry(path)) {
        const auto entry = DesktopEntry::read(path);
        if (auto named = entry ? entry->icon() : std::nullopt) {
            icon.kind = FileIcon::Kind::themed;
            icon.name = *named;
        }
        return icon;   // an entry without an icon is an application all the same
    }
    icon.kind = FileIcon::Kind::desktop;
    icon.path = path;
    return icon;
}

void DesktopFileInfo::showInFileManager(const std::filesystem::path& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
#ifdef VARNOK_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    // This blocks the calling thread for up to three seconds. An error or a timeout goes on to
    // opening the parent folder, where the file itself is not selected.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
#endif
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(path.parent_path().string())));
}

} // namespace varnok::platform
