/*
 * Keeps the shown look as process-wide state in which a forced look wins over the desktop's. Both
 * force and setSystemLook edit it through change, which restyles only when the resulting look
 * differs: first the application palette, then the widgets' repaint, then the observers. A second
 * observer list reports the desktop's own look even while a forced one hides it. At startup
 * watchSystem reads the desktop, starts following it and puts the palette in place.
 */
#include "look/Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include "platform/Appearance.h"
#include "platform/qt/QtHost.h"

namespace varnok {

// Each channel is one byte of the number: 0x2C4A6B gives red 44, green 74 and blue 107.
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

// Created on first use, so the state is ready whenever the first caller comes.
State& state() {
    static State s;
    return s;
}

void restyle() {
    // Without a QApplication there are no widgets to restyle, yet the observers are still told.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(palette(look()));
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    state().changed.notify();
}

// Compares the shown look, not the fields: with dark forced, a desktop going from light to dark
// repaints nothing.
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

Look lookOf(std::optional<platform::ColorScheme> scheme) {
    if (!scheme) return paletteLook();
    return *scheme == platform::ColorScheme::dark ? Look::dark : Look::light;
}

} // namespace

Look look() { return state().forced.value_or(state().system); }
std::optional<Look> forced() { return state().forced; }
Look systemLook() { return state().system; }

void force(std::optional<Look> forced) {
    change([&](State& s) { s.forced = forced; });
}

void setSystemLook(Look l) {
    // A repeated report stops here, so the desktop observers run only on a real change.
    if (l == state().system) return;
    change([&](State& s) { s.system = l; });
    state().desktopChanged.notify();
}

QColor desktopInk() { return ink.resolve(systemLook()); }

Subscription onDesktopChange(std::function<void()> fn) { return state().desktopChanged.add(std::move(fn)); }

void watchSystem(platform::Appearance* desktop) {
    const bool offscreen = !platform::QtHost::windowsAreSeen();
    // Asking paletteLook even when the desktop object can tell the scheme caches the desktop's
    // lightness before the restyle below replaces the palette; a scheme that is later unset falls
    // back on it.
    Look found = offscreen ? Look::light : paletteLook();
    if (desktop && !offscreen) {
        found = lookOf(desktop->scheme());
        desktop->follow([](std::optional<platform::ColorScheme> scheme) { setSystemLook(lookOf(scheme)); });
    }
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
    // The calls above fill all colour groups, so the disabled text roles must be set after them.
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
