/*
 * Converts points and strokes to and from JSON. A point is a two-number array, and a stroke is an
 * object that nests its points and stores its tool by case name and its time as ISO text. Reading
 * fails on a malformed value instead of filling in a default.
 */
#include "present/DrawStroke.h"

#include "base/IsoDate.h"
#include "base/Json.h"

namespace varnok {

DrawPoint JsonTraits<DrawPoint>::read(const JsonValue& v) {
    auto xy = v.elements<double>();
    if (xy.size() != 2) v.fail("[x, y] ではありません");
    return {xy[0], xy[1]};
}

Json JsonTraits<DrawPoint>::write(const DrawPoint& p) { return Json::array({p.x, p.y}); }

DrawStroke JsonTraits<DrawStroke>::read(const JsonValue& v) {
    DrawStroke s;
    s.tool = v.required<DrawTool>("tool");
    s.color = v.required<std::uint32_t>("color");
    s.width = v.required<double>("width");
    s.points = v.required<std::vector<DrawPoint>>("points");
    s.text = v.optional<std::string>("text");
    s.fontSize = v.optional<double>("fontSize");
    auto created = v.required<std::string>("created");
    auto date = parseIsoDate(created);
    // The value is rebuilt with its child path so that the failure points at "created" and not at
    // the whole stroke.
    if (!date) JsonValue(v.json().at("created"), v.childPath("created")).fail("日時ではありません");
    s.created = *date;
    return s;
}

Json JsonTraits<DrawStroke>::write(const DrawStroke& s) {
    Json points = Json::array();
    for (const auto& p : s.points) points.push_back(writeJson(p));
    Json j = {
        {"tool", std::string(caseName(s.tool))},
        {"color", s.color},
        {"width", s.width},
        {"points", std::move(points)},
        {"created", isoDate(s.created)},
    };
    // Absent values are left out, not written as null, and read back as absent.
    if (s.text) j["text"] = *s.text;
    if (s.fontSize) j["fontSize"] = *s.fontSize;
    return j;
}

} // namespace varnok
