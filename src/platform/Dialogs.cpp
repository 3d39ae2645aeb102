/*
 * Works out an alert's button roles, from the explicit fields first and then from titles and
 * order. The default depends on the other two roles, so a change to how cancel is found also moves
 * what Return presses.
 */
#include "platform/Dialogs.h"

#include "base/L10n.h"

#include <algorithm>

namespace varnok::platform {

std::optional<std::size_t> Alert::cancelIndex() const {
    // An index past the last button gives none, without falling back to the title search.
    if (cancelButton) return *cancelButton < buttons.size() ? cancelButton : std::nullopt;
    const std::string cancel = L("キャンセル");
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == cancel) return i;
    // The one button of an alert is its answer however it goes.
    if (buttons.size() == 1) return 0;
    return std::nullopt;
}

bool Alert::isDestructive(std::size_t button) const {
    return std::find(destructive.begin(), destructive.end(), button) != destructive.end();
}

std::optional<std::size_t> Alert::defaultIndex() const {
    if (defaultButton) return *defaultButton < buttons.size() ? defaultButton : std::nullopt;
    const std::optional<std::size_t> cancel = cancelIndex();
    // For a confirmDestructive alert button 0 is destructive and 1 cancels, so both are skipped
    // and 1 is returned below.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (i != cancel && !isDestructive(i)) return i;
    return cancel;
}

Alert Alert::confirmDestructive(std::string title, std::string text, std::string action) {
    Alert alert;
    alert.style = Style::warning;
    alert.title = std::move(title);
    alert.text = std::move(text);
    alert.buttons = {std::move(action), L("キャンセル")};
    alert.destructive = {0};
    alert.cancelButton = 1;
    return alert;
}

} // namespace varnok::platform
