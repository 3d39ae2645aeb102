#include "platform/linux/DesktopReduceMotion.h"

#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace varnok::platform {

bool DesktopReduceMotion::on() const {
    if (read_) return *read_;
    read_ = false;
#ifdef VARNOK_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Settings", "Read");
    call << QString("org.gnome.desktop.interface") << QString("enable-animations");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // The answer nests the value in one or two variants.
        QVariant v = reply.arguments().front();
        while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
        if (v.userType() == QMetaType::Bool) read_ = !v.toBool();
    }
#endif
    return *read_;
}

} // namespace varnok::platform
