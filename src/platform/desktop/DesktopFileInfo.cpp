/*
 * Answers what the file manager would know of a path, its identifier, name and icon, from the path
 * and the file system alone, and asks the desktop to show a file.
 */
#include "platform/desktop/DesktopFileInfo.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace varnok::platform {

std::optional<std::string> DesktopFileInfo::bundleIdentifier(const std::filesystem::path& path) const {
    if (path.extension() != ".desktop") return std::nullopt;
    std::error_code ec;
    // A folder that merely ends in ".desktop" is no application; a regular file "firefox.desktop"
    // gives "firefox".
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::string id = path.stem().string();
    if (id.empty()) return std::nullopt;
    return id;
}

std::string DesktopFileInfo::displayName(const std::filesystem::path& path) const {
    return QFileInfo(QString::fromStdString(path.string())).fileName().toStdString();
}

FileIcon DesktopFileInfo::icon(const std::filesystem::path& path) const {
    FileIcon icon;
    std::error_code ec;
    // For an empty or missing path the icon goes back as it was default-constructed.
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        icon.kind = FileIcon::Kind::desktop;
        icon.path = path;
    }
    return icon;
}

void DesktopFileInfo::showInFileManager(const std::filesystem::path& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
#ifdef VARNOK_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    // Blocks the calling thread for up to 3000 ms. Only a proper reply ends the method here; an
    // error or a timeout falls through to opening the parent folder.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
#endif
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(path.parent_path().string())));
}

} // namespace varnok::platform
