#pragma once
// The palette center as the model sees it: it takes every new list and passes on the failures of picks.

#include "palette/KeyPalette.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class PaletteLink {
public:
    virtual ~PaletteLink() = default;
    virtual void setPalettes(const std::vector<KeyPalette>& palettes) = 0;
    virtual void setOnFailure(std::function<void(const std::string& message)> fn) = 0;
};

} // namespace varnok
