/*
 * Converts key combinations between platform events, display text and JSON, and names the keys. A
 * display text joins the modifier symbols with a key name, which comes from the fixed table, then
 * the cache, then the installed layout, and at last from the bare number. The layout pointer and
 * the cache are shared by the whole process and have no lock, so naming belongs on one thread,
 * after setLayout. JSON has a library path and a direct text path, which must agree on the two
 * member names.
 */
#include "settings/KeyCombo.h"

#include "platform/KeyCodes.h"

#include "base/Json.h"
#include "base/JsonReader.h"
#include "base/JsonText.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "platform/KeyboardLayout.h"

#include <unordered_map>

namespace varnok {

const std::unordered_set<std::uint32_t>& KeyCombo::implicitFnKeys() {
    static const std::unordered_set<std::uint32_t> keys(KeyCode::alwaysFn.begin(), KeyCode::alwaysFn.end());
    return keys;
}

KeyCombo KeyCombo::fromEvent(std::uint16_t keyCode, std::uint64_t flags) {
    // Event flags and stored modifiers use different bits for the same keys: command with shift
    // arrives as 0x120000 and is stored as 0x300. The event's shift mask equals the stored fn bit,
    // 0x20000, so the flags cannot be copied over. Caps lock and the numeric pad flag are dropped.
    KeyCombo combo{keyCode, 0};
    if (flags & Flags::command) combo.modifiers |= command;
    if (flags & Flags::shift) combo.modifiers |= shift;
    if (flags & Flags::option) combo.modifiers |= option;
    if (flags & Flags::control) combo.modifiers |= control;
    // The system sets the function flag on arrows and F-keys by itself; it says nothing there.
    if ((flags & Flags::function) && !implicitFnKeys().contains(combo.keyCode)) combo.modifiers |= fn;
    return combo;
}

// The order is fixed whatever order the keys were pressed in: hyper, 0x1B00, gives "⌃⌥⇧⌘". Bits
// other than these five leave no trace in the text.
std::string KeyCombo::modifierText() const {
    std::string out;
    if (modifiers & fn) out += "fn";
    if (modifiers & control) out += "⌃";
    if (modifiers & option) out += "⌥";
    if (modifiers & shift) out += "⇧";
    if (modifiers & command) out += "⌘";
    return out;
}

std::string KeyCombo::keyText() const {
    // Without this check an unset key would be shown as "#4294967295".
    if (keyCode == unset) return L("（キーを選択してください）");
    return KeyName::name(keyCode);
}

std::string KeyCombo::text() const {
    std::string mods = modifierText();
    if (mods.empty()) return keyText();
    // Command with key code 36 gives "⌘ return".
    return mods + " " + keyText();
}

KeyCombo JsonTraits<KeyCombo>::read(const JsonValue& v) {
    v.requireObject();
    return KeyCombo{v.required<std::uint32_t>("keyCode"), v.required<std::uint32_t>("modifiers")};
}

bool readKeyCombo(JsonReader& reader, KeyCombo& out, int skipDepth) {
    static constexpr std::array<std::string_view, 2> names{"keyCode", "modifiers"};
    std::uint64_t seen = 0;
    // Null is handed to the integer, which refuses it: the library calls the member missing.
    const bool ok = reader.members<JsonNull::read>(
        names, skipDepth, [&](int member) { return reader.integer(member == 0 ? out.keyCode : out.modifiers); }, seen);
    // seen has one bit for each name, so 3 means that both members were present. On false, out may
    // already hold one of the two values.
    return ok && seen == 3;
}

void writeKeyCombo(JsonTextWriter& w, const KeyCombo& k, int depth) {
    w.open();
    w.key(depth + 1, "keyCode", true);
    w.integer(k.keyCode);
    w.key(depth + 1, "modifiers", false);
    w.integer(k.modifiers);
    // The closing brace stands at depth, one level outside the members.
    w.close(depth, '}');
}

Json JsonTraits<KeyCombo>::write(const KeyCombo& k) {
    JsonObjectWriter w;
    w.set("keyCode", k.keyCode).set("modifiers", k.modifiers);
    return std::move(w).done();
}

namespace KeyName {
namespace {

// Not owned: the layout must stay alive for as long as names are asked for.
platform::KeyboardLayout* currentLayout = nullptr;

// Never emptied: a later change of layout does not rename keys already shown.
std::unordered_map<std::uint32_t, std::string>& cache() {
    static std::unordered_map<std::uint32_t, std::string> names;
    return names;
}

std::optional<std::string> layoutName(std::uint32_t keyCode) {
    // The cast below would cut a larger code down to 16 bits and name the wrong key: 0x10024 would
    // turn into 36.
    if (!currentLayout || keyCode > 0xFFFF) return std::nullopt;
    auto produced = currentLayout->translate(static_cast<std::uint16_t>(keyCode));
    if (!produced || produced->empty()) return std::nullopt;
    std::string upper = toUpperFull(*produced);
    // A key that yields just white space would look blank in the interface, so it counts as having
    // no name and is shown by its number.
    if (trimWhitespace(upper).empty()) return std::nullopt;
    return upper;
}

} // namespace

void setLayout(platform::KeyboardLayout* layout) { currentLayout = layout; }

const std::map<std::uint32_t, std::string>& special() {
    // Built on first use and then kept, so the two translated names stay in the language L gave at
    // that moment.
    static const std::map<std::uint32_t, std::string> table{
        {36, "return"},    {48, "tab"},         {49, "space"},     {51, "delete"},
        {53, "esc"},       {117, "⌦"},          {123, "←"},        {124, "→"},
        {126, "↑"},        {125, "↓"},          {115, "home"},     {119, "end"},
        {116, "page up"},  {121, "page down"},  {122, "F1"},       {120, "F2"},
        {99, "F3"},        {118, "F4"},         {96, "F5"},        {97, "F6"},
        {98, "F7"},        {100, "F8"},         {101, "F9"},       {109, "F10"},
        {103, "F11"},      {111, "F12"},        {105, "F13"},      {107, "F14"},
        {113, "F15"},      {106, "F16"},        {64, "F17"},       {79, "F18"},
        {80, "F19"},       {90, "F20"},         {102, L("英数")},  {104, L("かな")},
    };
    return table;
}

// The fixed table comes first, so return, tab and space are shown as words and not as the
// characters a layout yields for them. With no layout installed, code 0 gives "#0".
std::string name(std::uint32_t keyCode) {
    const auto& fixed = special();
    if (auto it = fixed.find(keyCode); it != fixed.end()) return it->second;
    auto& names = cache();
    if (auto it = names.find(keyCode); it != names.end()) return it->second;
    // Once a layout is installed, a number used as fallback is cached like a real name.
    std::string result = layoutName(keyCode).value_or("#" + std::to_string(keyCode));
    // Before the layout is installed a name would only be a guess; keep it out of the cache.
    if (currentLayout) names.emplace(keyCode, result);
    return result;
}

// The installed layout and the fixed table stay as they are; the next call to name asks the layout
// again.
void resetCacheForTesting() { cache().clear(); }

} // namespace KeyName
} // namespace varnok
