#pragma once
// A remap rule: when this source key is pressed in this way, with these modifier keys held, in these
// applications and on this keyboard, do this. The key tap matches rules with modsMatch and applies;
// the rule screens, drafts and the self-test describe them with the texts below.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Uuid.h"
#include "platform/AppDirectory.h"
#include "remap/RemapTarget.h"
#include "settings/Feature.h"
#include "settings/KeyCombo.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok {

enum class RemapTrigger { press, alone, hold, tapHold, double_, simultaneous, longPress };

template <>
struct EnumCases<RemapTrigger> {
    static constexpr std::array<std::pair<RemapTrigger, std::string_view>, 7> cases{{
        {RemapTrigger::press, "press"},
        {RemapTrigger::alone, "alone"},
        {RemapTrigger::hold, "hold"},
        {RemapTrigger::tapHold, "tapHold"},
        {RemapTrigger::double_, "double"},
        {RemapTrigger::simultaneous, "simultaneous"},
        {RemapTrigger::longPress, "longPress"},
    }};
};

std::string label(RemapTrigger trigger);
std::string hint(RemapTrigger trigger);

// The triggers the editor offers.
namespace RemapTriggers {
inline constexpr std::array<RemapTrigger, 5> forModifier{
    RemapTrigger::press, RemapTrigger::alone, RemapTrigger::hold, RemapTrigger::tapHold, RemapTrigger::double_};
// Every other key, Caps Lock and the かな and 英数 keys included.
inline constexpr std::array<RemapTrigger, 6> forKey{RemapTrigger::press,   RemapTrigger::hold,
                                                    RemapTrigger::tapHold, RemapTrigger::double_,
                                                    RemapTrigger::simultaneous, RemapTrigger::longPress};
} // namespace RemapTriggers

enum class AppScope { all, only, except };

template <>
struct EnumCases<AppScope> {
    static constexpr std::array<std::pair<AppScope, std::string_view>, 3> cases{{
        {AppScope::all, "all"},
        {AppScope::only, "only"},
        {AppScope::except, "except"},
    }};
};

std::string label(AppScope scope);

// Which of the two rule panes lists a rule. Never stored.
enum class RemapSection { swap, shortcut };

namespace RemapSections {
inline constexpr std::array<RemapTargetKind, 2> swapKinds{RemapTargetKind::key, RemapTargetKind::modifiers};
inline constexpr auto allKinds = allCases<RemapTargetKind>();
constexpr bool isSwapKind(RemapTargetKind kind) {
    return kind == RemapTargetKind::key || kind == RemapTargetKind::modifiers;
}
constexpr bool allows(RemapSection section, RemapTargetKind kind) {
    return (section == RemapSection::swap) == isSwapKind(kind);
}
} // namespace RemapSections

// Modifier and layer bits of rules and key events. The side bits are the platform's device-dependent
// flag bits; the two layer bits lie far above every platform flag and stand for the JIS かな and 英数
// keys held as extra modifiers.
namespace SideMod {
inline constexpr std::uint64_t lctrl = 0x1;
inline constexpr std::uint64_t lshift = 0x2;
inline constexpr std::uint64_t rshift = 0x4;
inline constexpr std::uint64_t lcmd = 0x8;
inline constexpr std::uint64_t rcmd = 0x10;
inline constexpr std::uint64_t lopt = 0x20;
inline constexpr std::uint64_t ropt = 0x40;
inline constexpr std::uint64_t rctrl = 0x2000;
inline constexpr std::uint64_t fn = 0x800000;
inline constexpr std::uint64_t all = 0x80207F;
inline constexpr std::uint64_t kana = 0x10000000000;
inline constexpr std::uint64_t eisu = 0x20000000000;
inline constexpr std::uint64_t layers = 0x30000000000;

// The four modifier groups, both sides each: control, shift, option, command.
inline constexpr std::array<std::uint64_t, 4> pairs{0x2001, 0x6, 0x60, 0x18};

// Key code → side bit. A code in this table is a modifier key (179 is the fn key's second code).
inline constexpr std::array<std::pair<std::uint32_t, std::uint64_t>, 10> bitCodes{{
    {59, lctrl}, {62, rctrl}, {56, lshift}, {60, rshift}, {55, lcmd},
    {54, rcmd},  {58, lopt},  {61, ropt},   {63, fn},     {179, fn},
}};
// Key code → layer bit.
inline constexpr std::array<std::pair<std::uint32_t, std::uint64_t>, 2> layerCodes{{{104, kana}, {102, eisu}}};

constexpr std::optional<std::uint64_t> bitForCode(std::uint32_t code) {
    for (const auto& [c, bit] : bitCodes)
        if (c == code) return bit;
    return std::nullopt;
}
constexpr std::optional<std::uint64_t> layerForCode(std::uint32_t code) {
    for (const auto& [c, bit] : layerCodes)
        if (c == code) return bit;
    return std::nullopt;
}

// Raw event flags reduced to the side bits and fn; fn is dropped on the keys the system always
// marks with it. Layer bits are never part of the result.
std::uint64_t held(std::uint64_t flags, std::int64_t code);

// Modifier symbols without sides ("fn ⌃⌥⇧⌘"); layer bits are not shown.
std::string plainText(std::uint64_t bits);
// Side-aware names of the held modifier and layer keys, joined with "＋".
std::string text(std::uint64_t bits);
} // namespace SideMod

struct RemapRule {
    static constexpr std::uint32_t unsetCode = 0xFFFFFFFF;

    // The keys of the older flat form, in which a rule held its target's essentials itself.
    struct LegacyKeys {
        static constexpr std::string_view kind = "kind";
        static constexpr std::string_view toKey = "toKey";
        static constexpr std::string_view toMods = "toMods";
        static constexpr std::string_view toButton = "toButton";
    };

    Uuid id = Uuid::random();
    bool enabled = true;
    std::uint32_t fromCode = unsetCode;
    std::uint64_t requiredMods = 0;             // SideMod bits that must be held
    RemapTrigger trigger = RemapTrigger::press;
    RemapTarget target = RemapTarget::make(RemapTargetKind::key);
    RemapTarget holdTarget = RemapTarget::make(RemapTargetKind::modifiers);   // tapHold only
    std::uint32_t secondCode = 40;              // simultaneous only
    double longPress = 0.5;                     // seconds, longPress only
    AppScope appScope = AppScope::all;
    std::vector<std::string> apps{};            // bundle identifiers that appScope names
    std::optional<std::int64_t> keyboardType{};   // the keyboard the source key was recorded on
    bool anySide = false;                       // requiredMods match per group, either side
    std::optional<std::string> kmMacroUID{};    // carried through, not interpreted here
    std::map<std::string, std::string> appNames{}; // bundle identifier → name, for absent apps

    // A new rule with a new id; every field not given at its default.
    static RemapRule make(bool enabled, std::uint32_t fromCode, std::uint64_t requiredMods, RemapTrigger trigger,
                          RemapTarget target = RemapTarget::make(RemapTargetKind::key));

    bool isSwap() const;
    RemapSection section() const { return isSwap() ? RemapSection::swap : RemapSection::shortcut; }
    bool isWindowKey() const;
    bool isClipboardKey() const;
    // Edited in the window or clipboard pane, not listed in the swap and remap panes.
    bool ownedByPane() const { return isWindowKey() || isClipboardKey(); }
    Feature feature() const;
    bool fromIsModifier() const { return SideMod::bitForCode(fromCode).has_value(); }
    std::span<const RemapTrigger> triggers() const;
    // The combination a plain press rule occupies, to compare with launcher and system keys.
    std::optional<KeyCombo> plainCombo() const;
    bool isValid() const;

    // held: the event's SideMod bits (sides, fn, layers); code: its virtual key code.
    bool modsMatch(std::uint64_t held, std::int64_t code) const;
    // front: the front application's bundle identifier when one is known.
    bool applies(std::optional<std::string_view> front, std::int64_t keyboard) const;

    // The list without `app` in any `only` rule; a rule left with no application is dropped.
    static std::vector<RemapRule> removing(std::string_view app, const std::vector<RemapRule>& rules);

    // --- texts -------------------------------------------------------------------------------------

    // A key's name as rules show it, modifier keys named by side.
    static std::string keyText(std::uint32_t code);
    // 2 → "2", 0.5 → "0.5"; never follows the process locale.
    static std::string seconds(double value);
    // The display name of the installed application, without ".app"; none when not installed.
    static std::optional<std::string> installedName(const std::string& bundleID);
    // The five rules of a first rule list, each enabled when `enabled` holds true under its name.
    static std::vector<RemapRule> defaults(const std::map<std::string, bool>& enabled);

    std::string appName(const std::string& bundleID) const;
    std::string appList() const;                 // the applications of `apps`, joined with "・"
    std::string fromText() const;
    std::string toText() const;
    std::string triggerText() const;
    std::optional<std::string> conditionText() const;
    std::string sentence() const;
    // The same with palettes and macros named by these look-ups.
    std::string sentence(const TargetNames& names) const;

    bool operator==(const RemapRule&) const = default;
};

// Where installed applications are found; the production wiring passes the platform's directory.
// Without one, no application counts as installed. Main thread.
struct InstalledApps {
    static void use(const platform::AppDirectory* directory);
    static const platform::AppDirectory* directory();
};

template <>
struct JsonTraits<RemapRule> {
    static RemapRule read(const JsonValue& v);
    static Json write(const RemapRule& rule);
};

// "remap-rules.json": an array of rule objects in list order, current or older flat form. One bad
// rule fails the whole document (JsonError), so nothing is lost by skipping it silently.
std::vector<RemapRule> decodeRulesDocument(const Json& document);
std::vector<RemapRule> decodeRulesDocument(std::string_view text);
Json encodeRulesDocument(const std::vector<RemapRule>& rules);

} // namespace varnok
