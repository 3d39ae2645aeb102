#pragma once
// The keys the user can make into a hyper key (⌃⌥⇧⌘ while held). A hyper key is nothing but an
// ordinary remap rule; these pure functions build it, find it in a rule list and rewrite the list.

#include "remap/RemapRule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class HyperKey {
public:
    enum Value { caps, eisu, rightCmd, none };

    constexpr HyperKey(Value v) : value_(v) {}   // NOLINT: a choice reads as its case
    constexpr Value value() const { return value_; }

    static constexpr std::array<HyperKey, 4> allCases() { return {caps, eisu, rightCmd, none}; }
    // Exact, case-sensitive: "caps", "eisu", "rightCmd", "none".
    static std::optional<HyperKey> fromRaw(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }

    std::optional<std::uint32_t> code() const;   // none has no key
    RemapTrigger trigger() const;                // tapHold for eisu, hold otherwise
    std::string label() const;
    std::string note() const;
    // A fresh rule for the choice; for none a switched-off rule on no key (no caller asks for it).
    RemapRule makeRule() const;

    // The choice a key code stands for (57, 102, 54); none for any other code.
    static std::optional<HyperKey> key(std::uint32_t code);
    // ⌃⌥⇧⌘ with no modifier held, for every application; enabled and the source key are not looked at.
    static bool isHyper(const RemapRule& rule);
    // The choice the list holds; `none` without an enabled hyper key; no value when its only enabled
    // hyper keys sit on other keys.
    static std::optional<HyperKey> current(const std::vector<RemapRule>& rules);
    // The display name of the first enabled hyper key on a key that is not one of the choices.
    static std::optional<std::string> otherName(const std::vector<RemapRule>& rules);
    // The list rewritten for the choice: stale hyper keys switched off, the choice's rule switched on
    // or appended. No choice leaves the list as it is. Rules are never removed or reordered.
    static std::vector<RemapRule> apply(std::optional<HyperKey> choice, std::vector<RemapRule> rules);

    bool operator==(const HyperKey&) const = default;

private:
    Value value_;
};

} // namespace varnok
