/*
 * Writes and reads the text payloads that carry a step through drag and drop, and applies a
 * dropped one to a copy of the tree that replaces root only on success.
 */
#include "macro/StepDrop.h"

namespace varnok::StepDrop {

std::string newPayload(MacroStep::Kind kind) { return std::string(newPrefix) + std::string(caseName(kind)); }

std::string movePayload(const Uuid& id) { return std::string(movePrefix) + id.string(); }

bool apply(const std::vector<std::string>& items, std::vector<MacroStep>& root, const StepSlot& slot,
           const std::optional<Uuid>& before) {
    if (items.empty()) return false;
    // A text shorter than the prefix is fine here: substr(0, n) stops at its end and the
    // comparison fails.
    const std::string_view item = items.front();
    std::vector<MacroStep> copy = root;
    bool done = false;
    if (item.substr(0, newPrefix.size()) == newPrefix) {
        const auto kind = caseNamed<MacroStep::Kind>(item.substr(newPrefix.size()));
        if (!kind) return false;
        done = StepTree::insert(copy, MacroStep::make(*kind), slot, before);
    } else if (item.substr(0, movePrefix.size()) == movePrefix) {
        const auto id = Uuid::parse(item.substr(movePrefix.size()));
        if (!id) return false;
        done = StepTree::move(copy, *id, slot, before);
    }
    // Both edits work on copy, so one that fails halfway cannot leave root half changed.
    if (done) root = std::move(copy);
    return done;
}

} // namespace varnok::StepDrop
