#pragma once
// The names of scripts, compact rules and transcripts: the key names are platform/KeyCodes.h's;
// here the modifier names of "+mods".

#include "platform/KeyCodes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnok::scenario {

// ctrl, opt, shift, cmd, fn (also "hyper" for the four of ⌃⌥⇧⌘) as KeyCombo modifier bits.
std::optional<std::uint32_t> comboModifier(std::string_view name);

} // namespace varnok::scenario
