#pragma once
// The eight features of the program and the two ways the launcher and remap panes show entries.
// Declaration order is the order of the feature switches and of every loop over all features;
// the case name is the stored form (the selected pane, the switched-off features).

#include "base/EnumCases.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

enum class Feature { swap, launcher, remap, palette, macro, window, present, clipboard };

template <>
struct EnumCases<Feature> {
    static constexpr std::array<std::pair<Feature, std::string_view>, 8> cases{{
        {Feature::swap, "swap"},
        {Feature::launcher, "launcher"},
        {Feature::remap, "remap"},
        {Feature::palette, "palette"},
        {Feature::macro, "macro"},
        {Feature::window, "window"},
        {Feature::present, "present"},
        {Feature::clipboard, "clipboard"},
    }};
};

std::string label(Feature f);
std::string purpose(Feature f);          // the settings window's line under the name
std::string onboardingNote(Feature f);   // the first-run sheet's line under the name
std::string_view icon(Feature f);        // a glyph name of the icon font
double minPaneWidth(Feature f);          // points; the main window's minimum is the largest
int order(Feature f);                    // position in allCases, from 0

// The widest pane's minimum width, which the main window takes as its own.
double largestMinPaneWidth();

// The rule pane section is declared with the rules (remap/RemapRule.h), a layer above this one.
// The lookup is a template so that it resolves where that definition is visible; only the two
// key-changing features have a section.
enum class RemapSection;

template <class Section = RemapSection>
std::optional<Section> remapSection(Feature f) {
    switch (f) {
    case Feature::swap: return Section::swap;
    case Feature::remap: return Section::shortcut;
    default: return std::nullopt;
    }
}

enum class ViewMode { list, keyboard };

template <>
struct EnumCases<ViewMode> {
    static constexpr std::array<std::pair<ViewMode, std::string_view>, 2> cases{{
        {ViewMode::list, "list"},
        {ViewMode::keyboard, "keyboard"},
    }};
};

std::string label(ViewMode m);

} // namespace varnok
