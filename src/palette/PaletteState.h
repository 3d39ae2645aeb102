#pragma once
// What one open palette panel holds: the selected item (never a header), the pin, the type-ahead's
// text and the pointer position the list last moved the selection at, so that a row coming to lie
// under a resting pointer does not take the selection. The palette is a copy made at opening.
// Main thread only.

#include "base/Published.h"
#include "base/Scheduler.h"
#include "palette/KeyPalette.h"
#include "platform/Screens.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class PaletteState {
public:
    // Keys further apart than this start the type-ahead's text afresh.
    static constexpr double typeAheadWindow = 0.8;

    // pointer: where the pointer stands as the panel opens.
    PaletteState(KeyPalette palette, platform::Point pointer);
    PaletteState(const PaletteState&) = delete;
    PaletteState& operator=(const PaletteState&) = delete;

    const KeyPalette palette;
    Published<std::optional<Uuid>> selected{std::nullopt};
    Published<bool> pinned{false};
    std::function<void()> onClose;
    platform::Point mouseAt;
    std::string typed;
    TimePoint typedAt = -1e300;

    // The items that are not headers, in order.
    std::vector<PaletteItem> choices() const;
    std::optional<PaletteItem> current() const;

    // By choices, wrapping round at both ends.
    void move(int step);
    // One key's characters at `now`: extends the typed text within 0.8 s of the previous key, else
    // starts it again, and selects the first choice whose title begins with it.
    void typeAhead(std::string_view characters, TimePoint now);
    // The hover: selects the row's item when the pointer stands elsewhere than where it last did.
    void hover(const Uuid& item, platform::Point pointer);

    // What ⌘C copies: a text item's text with its dates filled in for `now`, an open item's targets a
    // line each; none for the rest and an open item without targets.
    static std::optional<std::string> copyText(const PaletteItem& item, TimePoint now, std::string_view timeZone = {});
    // The first title that begins with the text, both lowered; an empty text matches nothing.
    static std::optional<std::size_t> match(std::string_view typed, const std::vector<std::string>& titles);
};

} // namespace varnok
