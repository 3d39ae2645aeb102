/*
 * Keeps the selection of one open palette panel as keys and the pointer move it. Arrow steps,
 * typed characters and hovering all end in setting selected to an item's id, and current turns
 * that id back into an item. Headers are passed over by choices, on which stepping and type-ahead
 * work.
 */
#include "palette/PaletteState.h"

#include "base/Text.h"
#include "settings/AfterStep.h"

namespace varnok {

PaletteState::PaletteState(KeyPalette p, platform::Point pointer) : palette(std::move(p)), mouseAt(pointer) {
    const auto first = choices();
    if (!first.empty()) selected.set(first.front().id);
}

std::vector<PaletteItem> PaletteState::choices() const {
    std::vector<PaletteItem> out;
    for (const PaletteItem& i : palette.items)
        if (i.kind != PaletteItem::Kind::header) out.push_back(i);
    return out;
}

std::optional<PaletteItem> PaletteState::current() const {
    if (!selected.get()) return std::nullopt;
    for (const PaletteItem& i : palette.items)
        if (i.kind != PaletteItem::Kind::header && i.id == *selected.get()) return i;
    return std::nullopt;
}

void PaletteState::move(int step) {
    const auto list = choices();
    if (list.empty()) return;
    const auto n = static_cast<long>(list.size());
    // Without a selection the count starts from the first choice, so a step of 1 selects the
    // second.
    long at = 0;
    for (long i = 0; i < n; ++i)
        if (selected.get() == list[std::size_t(i)].id) at = i;
    // The remainder of a negative number is negative in C++, hence the added n: from 0 with step
    // -1 among 5 choices, -1 becomes 4.
    const long next = ((at + step) % n + n) % n;
    selected.set(list[std::size_t(next)].id);
}

void PaletteState::typeAhead(std::string_view characters, TimePoint now) {
    // The first key always starts afresh, as typedAt begins at -1e300. "s" at 1.0 and "a" at 1.5
    // make "sa"; a key at 2.5 begins again.
    if (now - typedAt < typeAheadWindow) typed += characters;
    else typed = std::string(characters);
    typedAt = now;
    const auto list = choices();
    std::vector<std::string> titles;
    titles.reserve(list.size());
    for (const PaletteItem& i : list) titles.push_back(i.title);
    // The index fits list because titles was filled from it in the same order. Without a match the
    // selection stays and the typed text is kept.
    if (const auto found = match(typed, titles)) selected.set(list[*found].id);
}

void PaletteState::hover(const Uuid& item, platform::Point pointer) {
    if (pointer == mouseAt) return;
    // Only hovering updates this, so after an arrow key scrolls the list, a pointer that has not
    // moved leaves the selection alone.
    mouseAt = pointer;
    selected.set(item);
}

std::optional<std::string> PaletteState::copyText(const PaletteItem& item, TimePoint now, std::string_view timeZone) {
    switch (item.kind) {
    case PaletteItem::Kind::text: return AfterStep::expand(item.text, now, timeZone);
    case PaletteItem::Kind::open: {
        if (item.targets.empty()) return std::nullopt;
        std::string out;
        // Targets are copied as written, with "~" left in; the line break goes between them and
        // not after the last.
        for (std::size_t i = 0; i < item.targets.size(); ++i) out += (i ? "\n" : "") + item.targets[i];
        return out;
    }
    case PaletteItem::Kind::macro:
    case PaletteItem::Kind::header: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::size_t> PaletteState::match(std::string_view typed, const std::vector<std::string>& titles) {
    const std::string lowered = toLowerFull(typed);
    // Every title begins with an empty text, so without this test the first one would be found.
    if (lowered.empty()) return std::nullopt;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (toLowerFull(titles[i]).starts_with(lowered)) return i;
    return std::nullopt;
}

} // namespace varnok
