/*
 * Asks the desktop portal for one setting over the session bus and unwraps the first argument of
 * its answer.
 */
#include "platform/linux/SettingsPortal.h"

#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace varnok::platform::SettingsPortal {

std::optional<QVariant> read([[maybe_unused]] const QString& space, [[maybe_unused]] const QString& key) {
#ifdef VARNOK_HAVE_DBUS
    if (!QDBusConnection::sessionBus().isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Settings", "Read");
    call << space << key;
    // Holds up the calling thread for at most 500 ms. A timeout or a portal error comes back as a
    // message of another type, so the next line turns both into none.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    QVariant v = reply.arguments().front();
    while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v;
#else
    return std::nullopt;
#endif
}

} // namespace varnok::platform::SettingsPortal
