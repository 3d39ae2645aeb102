#pragma once
// The one rule by which a drop changes a macro's step tree: only the first dropped text counts;
// "new:" and a step kind's exact case name inserts a new step, "move:" and a step id moves that
// step with everything nested in it. Anything else changes nothing.

#include "macro/Macro.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::StepDrop {

inline constexpr std::string_view newPrefix = "new:";
inline constexpr std::string_view movePrefix = "move:";

std::string newPayload(MacroStep::Kind kind);
std::string movePayload(const Uuid& id);

// True when root changed; on false root is exactly as it was.
bool apply(const std::vector<std::string>& items, std::vector<MacroStep>& root, const StepSlot& slot,
           const std::optional<Uuid>& before);

} // namespace varnok::StepDrop
