#pragma once
// One page of drawing with its undo and redo history. A history step is a whole earlier stroke
// list, not a difference; at most historyLimit steps are kept.

#include "present/DrawClearPlan.h"
#include "present/DrawStroke.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnok {

struct DrawDocument {
    static constexpr std::size_t historyLimit = 100;

    std::vector<DrawStroke> strokes;                // oldest first, drawn in this order
    std::vector<std::vector<DrawStroke>> past;      // the last one is what undo restores
    std::vector<std::vector<DrawStroke>> future;    // the last one is what redo restores

    DrawDocument() = default;
    explicit DrawDocument(std::vector<DrawStroke> s) : strokes(std::move(s)) {}

    bool canUndo() const { return !past.empty(); }
    bool canRedo() const { return !future.empty(); }

    // The one way a step is recorded: the current list goes to the history, redo is dropped.
    void commit(std::vector<DrawStroke> next);
    void add(DrawStroke stroke);
    // False, with nothing recorded, on an empty page.
    bool clear();
    bool undo();
    bool redo();
    // Removes what the point hits. A drag's later removals (continuing) join the first one's step.
    std::int64_t erase(DrawPoint at, double radius, bool continuing);
    // Removes what has aged out under the plan; not undoable, so it ends all undo and redo.
    std::int64_t expire(TimePoint now, const DrawClearPlan& plan);

    bool operator==(const DrawDocument&) const = default;
};

} // namespace varnok
