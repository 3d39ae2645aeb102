#pragma once
// A single option face at least 44 points wide, for a caller that manages its own selection.

#include "look/OptionFace.h"

namespace varnok {

class ChoiceChip : public OptionFace {
public:
    ChoiceChip(const std::string& label, bool selected, std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace varnok
