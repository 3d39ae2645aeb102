#pragma once
// Keys typed into the program's own windows reach its local monitors first, as they do on the Mac:
// one application-wide event filter translates each Qt key event and hands it to the monitors; a
// consumed one reaches no widget, shortcut, default or cancel button. A press is decided once, at
// its shortcut override when Qt sends one, however far it then travels up the widgets.

#include "platform/qt/QtKeyEvents.h"

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;

namespace varnok::platform {

class OwnKeyFilter : public QObject {
public:
    // deliver: runs the local monitors; false when one of them consumed the event.
    explicit OwnKeyFilter(std::function<bool(Event& event)> deliver, std::int64_t keyboardType = 40);
    // Filters every event of the application until it goes.
    void install();
    // The own window a key event is for, by the object Qt hands it to; 0 when none is known.
    std::function<std::uint64_t(const QObject* receiver)> windowOf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Seen {
        const QEvent* event;
        int type;
        int key;
        std::uint32_t scan;
        int modifiers;
        std::uint64_t time;
        bool consumed;
    };
    static Seen identity(const QKeyEvent& key);
    static void macCharacters(Event& e);

    std::function<bool(Event&)> deliver_;
    QtKeyEvents keys_;
    std::optional<Seen> seen_;
    std::optional<Seen> override_;
};

} // namespace varnok::platform
