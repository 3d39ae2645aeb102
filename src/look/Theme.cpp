#include "look/Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#ifdef VARNOK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QObject>
#endif

namespace varnok {

QColor hexColor(std::uint32_t hex, double alpha) {
    QColor c(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

QColor ColorPair::now() const { return resolve(Theme::look()); }

namespace Theme {
namespace {

struct State {
    std::optional<Look> forced;
    Look system = Look::light;
    ObserverList<> changed;
    ObserverList<> desktopChanged;
};

State& state() {
    static State s;
    return s;
}

void restyle() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(palette(look()));
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    state().changed.notify();
}

void change(const std::function<void(State&)>& edit) {
    const Look before = look();
    edit(state());
    if (look() != before) restyle();
}

// Lightness of the desktop's own palette, read once, before ours replaces it.
Look paletteLook() {
    static const Look desktop = [] {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightnessF() < 0.5 ? Look::dark : Look::light;
    }();
    return desktop;
}

#ifdef VARNOK_HAVE_DBUS
// The portal's answer nests the value in one or two variants.
std::optional<Look> portalValue(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return Look::dark;    // prefer dark
    if (scheme == 2) return Look::light;   // prefer light
    return std::nullopt;                   // no preference
}

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

class PortalWatch : public QObject {
    Q_OBJECT
public:
    std::optional<Look> read() {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPath, kSettings, "Read");
        call << QString("org.freedesktop.appearance") << QString("color-scheme");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return portalValue(reply.arguments().front());
    }
    void start() {
        QDBusConnection::sessionBus().connect(kPortal, kPath, kSettings, "SettingChanged", this,
                                              SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

public slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        if (ns != "org.freedesktop.appearance" || key != "color-scheme") return;
        setSystemLook(portalValue(value.variant()).value_or(paletteLook()));
    }
};
#endif

} // namespace

Look look() { return state().forced.value_or(state().system); }
std::optional<Look> forced() { return state().forced; }
Look systemLook() { return state().system; }

void force(std::optional<Look> forced) {
    change([&](State& s) { s.forced = forced; });
}

void setSystemLook(Look l) {
    if (l == state().system) return;
    change([&](State& s) { s.system = l; });
    state().desktopChanged.notify();
}

QColor desktopInk() { return ink.resolve(systemLook()); }

Subscription onDesktopChange(std::function<void()> fn) { return state().desktopChanged.add(std::move(fn)); }

void watchSystem() {
    const bool offscreen = QGuiApplication::platformName() == "offscreen";
    Look found = offscreen ? Look::light : paletteLook();
#ifdef VARNOK_HAVE_DBUS
    if (!offscreen && QDBusConnection::sessionBus().isConnected()) {
        static PortalWatch* watch = new PortalWatch;
        if (auto portal = watch->read()) found = *portal;
        watch->start();
    }
#endif
    setSystemLook(found);
    // The first call also puts our palette in place when the look did not change.
    restyle();
}

QPalette palette(Look l) {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, const ColorPair& c) {
        p.setColor(QPalette::All, role, c.resolve(l));
    };
    set(QPalette::Window, ground);
    set(QPalette::WindowText, ink);
    set(QPalette::Base, ground);
    set(QPalette::AlternateBase, surface);
    set(QPalette::Text, ink);
    set(QPalette::Button, surface);
    set(QPalette::ButtonText, ink);
    set(QPalette::Highlight, accent);
    set(QPalette::HighlightedText, accentInk);
    set(QPalette::ToolTipBase, surface);
    set(QPalette::ToolTipText, ink);
    set(QPalette::PlaceholderText, sub);
    set(QPalette::Mid, line);
    set(QPalette::Dark, line);
    set(QPalette::Light, ground);
    set(QPalette::Midlight, hover);
    set(QPalette::Link, accent);
    QColor faded = ink.resolve(l);
    faded.setAlphaF(0.45f);
    p.setColor(QPalette::Disabled, QPalette::WindowText, faded);
    p.setColor(QPalette::Disabled, QPalette::Text, faded);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    return p;
}

Subscription onChange(std::function<void()> fn) { return state().changed.add(std::move(fn)); }

} // namespace Theme
} // namespace varnok

#ifdef VARNOK_HAVE_DBUS
#include "Theme.moc"
#endif
