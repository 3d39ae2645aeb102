#pragma once
// A short tag in the note type and the accent colour on the accent's soft ground, corners of the
// theme's radius (the "下書き" of a draft's header).

#include "look/ThemeLabel.h"

#include <string>

namespace varnok {

class SoftTag : public ThemeLabel {
public:
    SoftTag(const std::string& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace varnok
