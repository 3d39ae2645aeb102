/*
 * Keeps the page's stroke list and moves whole copies of it between past and future. New strokes,
 * clearing and a first erase go through commit; undo and redo swap the current list with the end
 * of one history and push it onto the other. Continued erasing and expiry bypass commit and change
 * the current list directly.
 */
#include "present/DrawDocument.h"

#include "present/DrawGeometry.h"

namespace varnok {

void DrawDocument::commit(std::vector<DrawStroke> next) {
    past.push_back(std::move(strokes));
    // With 100 steps held, the next push makes 101 and the oldest goes. undo and redo need no such
    // trim, since they only shift lists between the two histories.
    if (past.size() > historyLimit)
        past.erase(past.begin(), past.begin() + static_cast<std::ptrdiff_t>(past.size() - historyLimit));
    future.clear();
    strokes = std::move(next);
}

void DrawDocument::add(DrawStroke stroke) {
    auto next = strokes;
    next.push_back(std::move(stroke));
    commit(std::move(next));
}

bool DrawDocument::clear() {
    if (strokes.empty()) return false;
    commit({});
    return true;
}

bool DrawDocument::undo() {
    if (past.empty()) return false;
    auto taken = std::move(past.back());
    past.pop_back();
    future.push_back(std::move(strokes));
    strokes = std::move(taken);
    return true;
}

bool DrawDocument::redo() {
    if (future.empty()) return false;
    auto taken = std::move(future.back());
    future.pop_back();
    past.push_back(std::move(strokes));
    strokes = std::move(taken);
    return true;
}

std::int64_t DrawDocument::erase(DrawPoint at, double radius, bool continuing) {
    // Test first: a step that hits nothing copies nothing.
    std::vector<bool> hit(strokes.size());
    std::int64_t removed = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (DrawGeometry::hits(strokes[i], at, radius)) {
            hit[i] = true;
            ++removed;
        }
    if (!removed) return 0;
    std::vector<DrawStroke> kept;
    kept.reserve(strokes.size() - static_cast<std::size_t>(removed));
    // Survivors may be moved out only when continuing, as strokes is then overwritten; otherwise
    // commit still needs the full list for past.
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (!hit[i]) kept.push_back(continuing ? std::move(strokes[i]) : strokes[i]);
    if (continuing)
        strokes = std::move(kept);
    else
        commit(std::move(kept));
    return removed;
}

std::int64_t DrawDocument::expire(TimePoint now, const DrawClearPlan& plan) {
    std::vector<DrawStroke> kept;
    std::int64_t removed = 0;
    for (const auto& s : strokes) {
        if (DrawGeometry::expired(s.created, now, plan))
            ++removed;
        else
            kept.push_back(s);
    }
    if (!removed) return 0;
    strokes = std::move(kept);
    // Earlier lists still contain the expired strokes, so an undo would bring them back.
    past.clear();
    future.clear();
    return removed;
}

} // namespace varnok
