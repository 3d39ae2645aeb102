#include "look/QtKeys.h"

#include "platform/qt/QtKeyEvents.h"

#include <QKeyEvent>

namespace varnok::QtKeys {

// The one mapping of the program's windows; the translator keeps the modifier sides between events.
std::optional<std::int64_t> keyCode(int k) { return platform::QtKeyEvents::keyCodeForQtKey(k); }

std::optional<std::int64_t> keyCodeForXkb(std::uint32_t xkb) { return platform::QtKeyEvents::keyCodeForXkb(xkb); }

std::optional<platform::Event> event(const QKeyEvent& key) {
    static platform::QtKeyEvents translator;
    return translator.translate(key);
}

} // namespace varnok::QtKeys
