#pragma once
// One drawn mark of the drawing overlay or the whiteboard, in document coordinates (y grows
// upwards). Its file form lives inside "whiteboard.json", whose dates are internet date-times.

#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "present/PresentSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct DrawPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DrawPoint&) const = default;
};

struct DrawStroke {
    DrawTool tool = DrawTool::pen;
    std::uint32_t color = 0;          // 0xRRGGBB
    double width = 0;                 // as drawn: a highlighter's is already widened
    std::vector<DrawPoint> points;    // every sample of a freehand stroke; two corners of the others
    std::optional<std::string> text;  // text strokes only
    std::optional<double> fontSize;   // text strokes only; drawn at 24 without one
    TimePoint created = 0;

    bool operator==(const DrawStroke&) const = default;
};

// Pen and highlighter keep every sample; the other tools a start and an end.
constexpr bool freehand(DrawTool tool) { return tool == DrawTool::pen || tool == DrawTool::highlighter; }

template <>
struct JsonTraits<DrawPoint> {
    static DrawPoint read(const JsonValue& v);
    static Json write(const DrawPoint& p);
};

// Every key but "text" and "fontSize" is required.
template <>
struct JsonTraits<DrawStroke> {
    static DrawStroke read(const JsonValue& v);
    static Json write(const DrawStroke& s);
};

} // namespace varnok
