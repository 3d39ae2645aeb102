#pragma once
// The short key names of scripts, compact rules and transcripts ("caps", "a", "lshift", "kp1",
// "f18" …) and "#N" for a raw virtual key code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::scenario {

std::optional<std::int64_t> keyCode(std::string_view name);
// The short name, or "#N" for a code without one.
std::string keyName(std::int64_t code);

// Modifier names of "+mods": ctrl, opt, shift, cmd, fn (also "hyper" for the four of ⌃⌥⇧⌘) as KeyCombo
// modifier bits.
std::optional<std::uint32_t> comboModifier(std::string_view name);

} // namespace varnok::scenario
