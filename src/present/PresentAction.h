#pragma once
// The four presentation tools a key can work. Stored by case name (the present field of a rule
// target, the remembered tab of the presentation settings).

#include "base/EnumCases.h"

#include <array>
#include <string>
#include <utility>

namespace varnok {

enum class PresentAction { draw, whiteboard, cursor, timer };

template <>
struct EnumCases<PresentAction> {
    static constexpr std::array<std::pair<PresentAction, std::string_view>, 4> cases{{
        {PresentAction::draw, "draw"},
        {PresentAction::whiteboard, "whiteboard"},
        {PresentAction::cursor, "cursor"},
        {PresentAction::timer, "timer"},
    }};
};

std::string label(PresentAction a);      // the tool's short name
std::string sentence(PresentAction a);   // what a rule with it does

} // namespace varnok
