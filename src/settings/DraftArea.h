#pragma once
// The four settings areas a setting draft can belong to, each the feature of the same name: the
// add button of that feature's page, its popover's texts and the Claude Code request name them.

#include "base/EnumCases.h"
#include "settings/Feature.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

enum class DraftArea { swap, launcher, remap, palette };

template <>
struct EnumCases<DraftArea> {
    static constexpr std::array<std::pair<DraftArea, std::string_view>, 4> cases{{
        {DraftArea::swap, "swap"},
        {DraftArea::launcher, "launcher"},
        {DraftArea::remap, "remap"},
        {DraftArea::palette, "palette"},
    }};
};

Feature feature(DraftArea area);
// The feature's label: "キーの入れ替え", "ランチャー", "キーの割り当て", "パレット".
std::string label(DraftArea area);
// "入れ替えを追加", "アプリを追加", "割り当てを追加", "パレットを追加".
std::string addTitle(DraftArea area);
// The popover's choice to make the setting by hand: its label, note, explanation and button.
std::string manualLabel(DraftArea area);
std::string manualNote(DraftArea area);
std::string manualText(DraftArea area);
std::string manualButton(DraftArea area);
// The sample request of the popover's Claude Code choice.
std::string example(DraftArea area);

} // namespace varnok
