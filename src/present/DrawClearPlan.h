#pragma once
// When strokes leave the screen by themselves.

namespace varnok {

struct DrawClearPlan {
    enum class Kind { after, whenEnded, keep };
    Kind kind = Kind::keep;
    double seconds = 0;   // for after only

    static DrawClearPlan after(double s) { return {Kind::after, s}; }
    static DrawClearPlan whenEnded() { return {Kind::whenEnded, 0}; }
    static DrawClearPlan keep() { return {Kind::keep, 0}; }

    bool operator==(const DrawClearPlan& o) const {
        return kind == o.kind && (kind != Kind::after || seconds == o.seconds);
    }
};

} // namespace varnok
