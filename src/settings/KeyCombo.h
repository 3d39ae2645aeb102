#pragma once
// A key with its modifiers: the one value for launcher keys, step keys, rule targets, macro keys,
// menu shortcuts and registered hot keys. Carbon modifier bits plus one fn bit of our own.

#include "base/JsonFwd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace varnok {

namespace platform { class KeyboardLayout; }
class JsonReader;
class JsonTextWriter;

struct KeyCombo {
    std::uint32_t keyCode = 0xFFFFFFFF;
    std::uint32_t modifiers = 0;

    static constexpr std::uint32_t unset = 0xFFFFFFFF;
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;
    static constexpr std::uint32_t fn = 0x20000;
    static constexpr std::uint32_t hyper = 0x1B00;

    // Platform event flag masks (the values key events carry).
    struct Flags {
        static constexpr std::uint64_t capsLock = 0x10000;
        static constexpr std::uint64_t shift = 0x20000;
        static constexpr std::uint64_t control = 0x40000;
        static constexpr std::uint64_t option = 0x80000;
        static constexpr std::uint64_t command = 0x100000;
        static constexpr std::uint64_t numericPad = 0x200000;
        static constexpr std::uint64_t function = 0x800000;
    };

    // The 30 keys whose events the system always marks with the function flag.
    static const std::unordered_set<std::uint32_t>& implicitFnKeys();

    // The text form people and drafts write ("cmd+shift+k", "⌘⇧k"); none when it does not follow it.
    // A combination read from text never carries fn.
    static std::optional<KeyCombo> parse(std::string_view text);
    // The form's vocabulary: modifier words and symbols to bits, lower-case key names to key codes.
    static const std::map<std::string, std::uint32_t, std::less<>>& modifierNames();
    static const std::map<std::string, std::uint32_t, std::less<>>& keyNames();

    // From a platform key event's code and flags (the key recorder's conversion).
    static KeyCombo fromEvent(std::uint16_t keyCode, std::uint64_t flags);

    bool hasFn() const { return (modifiers & fn) != 0; }
    std::string modifierText() const;   // "fn⌃⌥⇧⌘" order, no separator
    std::string keyText() const;
    std::string text() const;

    bool operator==(const KeyCombo&) const = default;
};

// Names of keys: a fixed table for special keys, else what the current layout produces.
namespace KeyName {
// The layout that names ordinary keys; production installs the platform's at start.
void setLayout(platform::KeyboardLayout* layout);
// Main thread only. Names worked out from the layout are cached for the life of the process.
std::string name(std::uint32_t keyCode);
// The fixed names of the special keys (return, arrows, F1–F20, 英数, かな …).
const std::map<std::uint32_t, std::string>& special();
// Forgets cached names (tests only: the program never refreshes names during its life).
void resetCacheForTesting();
} // namespace KeyName

// A combination read straight from JSON text (base/JsonReader.h): "keyCode" and "modifiers", both
// required, null counting as missing; false for what the JSON library should read instead. skipDepth:
// the arrays and objects around an unknown member's value.
bool readKeyCombo(JsonReader& reader, KeyCombo& out, int skipDepth);
// The same written straight to text (base/JsonText.h), its members depth + 1 in.
void writeKeyCombo(JsonTextWriter& w, const KeyCombo& k, int depth);

template <>
struct JsonTraits<KeyCombo> {
    static KeyCombo read(const JsonValue& v);
    static Json write(const KeyCombo& k);
};

} // namespace varnok

template <>
struct std::hash<varnok::KeyCombo> {
    std::size_t operator()(const varnok::KeyCombo& k) const noexcept {
        return (static_cast<std::size_t>(k.keyCode) << 32) ^ k.modifiers;
    }
};
