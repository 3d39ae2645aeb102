/*
 * Turns the settings portal's color-scheme number into a ColorScheme, on request and again on each
 * change signal. The Watch object holds the caller's function and is also the D-Bus receiver, so a
 * new function replaces the old one without a new subscription. Built without D-Bus, follow() only
 * stores the function.
 */
#include "platform/linux/DesktopAppearance.h"

#include "platform/linux/SettingsPortal.h"

#include <QObject>

#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusVariant>
#endif

#include <utility>

namespace varnok::platform {

namespace {

// A missing value, one that is not a number and any number but 1 or 2 all give none.
std::optional<ColorScheme> schemeOf(const std::optional<QVariant>& v) {
    if (!v) return std::nullopt;
    bool ok = false;
    const uint scheme = v->toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return ColorScheme::dark;    // prefer dark
    if (scheme == 2) return ColorScheme::light;   // prefer light
    return std::nullopt;                          // no preference
}

} // namespace

class DesktopAppearance::Watch : public QObject {
    Q_OBJECT
public:
    std::function<void(std::optional<ColorScheme>)> follower;
    bool connected = false;

public slots:
#ifdef VARNOK_HAVE_DBUS
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
        if (space != "org.freedesktop.appearance" || key != "color-scheme" || !follower) return;
        QVariant v = value.variant();
        while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
        follower(schemeOf(v));
    }
#endif
};

DesktopAppearance::DesktopAppearance() : watch_(std::make_unique<Watch>()) {}
// Defined here because unique_ptr needs the complete Watch to delete it.
DesktopAppearance::~DesktopAppearance() = default;

std::optional<ColorScheme> DesktopAppearance::scheme() {
    return schemeOf(SettingsPortal::read("org.freedesktop.appearance", "color-scheme"));
}

void DesktopAppearance::follow(std::function<void(std::optional<ColorScheme>)> fn) {
    watch_->follower = std::move(fn);
#ifdef VARNOK_HAVE_DBUS
    // One subscription serves all later functions. With no session bus, connected stays false and
    // the next follow() tries again.
    if (watch_->connected || !QDBusConnection::sessionBus().isConnected()) return;
    watch_->connected = QDBusConnection::sessionBus().connect(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "SettingChanged", watch_.get(), SLOT(settingChanged(QString, QString, QDBusVariant)));
#endif
}

} // namespace varnok::platform

#include "DesktopAppearance.moc"
