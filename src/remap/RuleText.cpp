// The texts that describe rules in lists, key caps, drafts and the self-test, and the first rules.

#include "base/L10n.h"
#include "platform/AppID.h"
#include "base/Text.h"
#include "platform/KeyCodes.h"
#include "remap/RemapRule.h"

#include <charconv>
#include <cmath>

namespace varnok {

namespace {

// The one slot behind use() and directory(). It is handed out by reference, so one call assigns
// what the other reads. Only the pointer is kept, so the directory has to outlive the lookups;
// until use() is called it is null and installedName() finds nothing.
const platform::AppDirectory*& installedDirectory() {
    static const platform::AppDirectory* directory = nullptr;
    return directory;
}

} // namespace

void InstalledApps::use(const platform::AppDirectory* directory) { installedDirectory() = directory; }
const platform::AppDirectory* InstalledApps::directory() { return installedDirectory(); }

// Symbols without sides, in a fixed order. Each mask but fn's covers several bits, and one of them
// or all of them give the same single symbol: fn with 0x18 reads "fn ⌘". The fn text brings its
// own space because a key name may follow directly.
std::string SideMod::plainText(std::uint64_t bits) {
    std::string out;
    if (bits & fn) out += "fn ";
    if (bits & 0x2001) out += "⌃";
    if (bits & 0x60) out += "⌥";
    if (bits & 0x6) out += "⇧";
    if (bits & 0x18) out += "⌘";
    return out;
}

// The form that tells left from right, for rules whose side matters. Names follow the table's
// order, not the order of the bits.
std::string SideMod::text(std::uint64_t bits) {
    // Only the names of the keys held are looked up: a list of ten thousand rules asks for every one.
    const std::pair<std::uint64_t, const char*> names[] = {
        {fn, nullptr},          {kana, "かな"},      {eisu, "英数"},     {lctrl, "左⌃"},
        {rctrl, "右⌃"},   {lopt, "左⌥"},       {ropt, "右⌥"},      {lshift, "左 shift"},
        {rshift, "右 shift"}, {lcmd, "左⌘"},   {rcmd, "右⌘"},
    };
    std::string out;
    for (const auto& [bit, name] : names) {
        if (!(bits & bit)) continue;
        if (!out.empty()) out += "＋";
        // The null name marks fn, which reads the same in every language and skips the lookup.
        out += name ? L(name) : std::string("fn");
    }
    return out;
}

// Keys that exist on both sides get their side spelled out here; the rest fall through to KeyName.
// The unset code yields a prompt to choose a key, which is what a rule fresh from addAppForRemap()
// shows.
std::string RemapRule::keyText(std::uint32_t code) {
    switch (code) {
    case KeyCode::rightCommand: return L("右⌘");
    case KeyCode::leftCommand: return L("左⌘");
    case KeyCode::leftShift: return L("左 shift");
    case KeyCode::capsLock: return "caps lock";
    case KeyCode::leftOption: return L("左⌥");
    case KeyCode::leftControl: return L("左⌃");
    case KeyCode::rightShift: return L("右 shift");
    case KeyCode::rightOption: return L("右⌥");
    case KeyCode::rightControl: return L("右⌃");
    case KeyCode::function:
    case KeyCode::globe: return "fn";
    case KeyCode::eisu: return L("英数");
    case KeyCode::kana: return L("かな");
    case unsetCode: return L("（キーを選択してください）");
    default: return KeyName::name(code);
    }
}

std::string RemapRule::seconds(double value) {
    // 2^63 is exact in a double; anything at or past it is not an int64.
    constexpr double limit = 9223372036854775808.0;
    // The range test has to come before the cast, since converting a double that does not fit an
    // int64 is undefined. 1e19 is whole but too large, so it goes on to the decimal form.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -limit && value < limit)
        return std::to_string(static_cast<std::int64_t>(value));
    // Room for the longest double in fixed form: 309 digits before the point, then the point, one
    // decimal and a sign.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}

// Nothing comes back both when no directory is set and when the directory has no name for the id;
// callers cannot tell the two apart.
std::optional<std::string> RemapRule::installedName(const std::string& bundleID) {
    const auto* directory = InstalledApps::directory();
    if (!directory) return std::nullopt;
    auto name = directory->displayName(bundleID);
    if (!name) return std::nullopt;
    return withoutAppSuffix(std::move(*name));
}

// The name on this machine wins, then the one stored in the rule, then the bare id, so a rule for
// an application that is not installed still reads sensibly.
std::string RemapRule::appName(const std::string& bundleID) const {
    if (auto installed = installedName(bundleID)) return *installed;
    if (auto it = platform::findApp(appNames, bundleID); it != appNames.end()) return it->second;
    return bundleID;
}

std::string RemapRule::appList() const {
    std::vector<std::string> names;
    names.reserve(apps.size());
    for (const auto& app : apps) names.push_back(appName(app));
    return joined(names, "・");
}

// Modifiers stand before the whole key part, which for a simultaneous rule is both keys. With
// anySide, 0x18 gives "⌘" directly before the key; otherwise the sided names follow, set off by a
// "＋".
std::string RemapRule::fromText() const {
    std::string key = keyText(fromCode);
    if (trigger == RemapTrigger::simultaneous) key += " と " + keyText(secondCode);
    if (requiredMods == 0) return key;
    if (anySide) return SideMod::plainText(requiredMods) + key;
    return SideMod::text(requiredMods) + "＋" + key;
}

std::string RemapRule::toText() const {
    if (trigger == RemapTrigger::tapHold) return L("%@（押し続けると %@）", target.summary(), holdTarget.summary());
    return target.summary();
}

std::string RemapRule::triggerText() const {
    if (trigger == RemapTrigger::longPress) return L("長押し（%@秒）", seconds(longPress));
    return label(trigger);
}

// A scope that names no applications adds no text, just as ruleInGroup() counts such a rule as
// working everywhere.
std::optional<std::string> RemapRule::conditionText() const {
    std::vector<std::string> parts;
    if (appScope != AppScope::all && !apps.empty())
        parts.push_back(appScope == AppScope::only ? L("%@ だけ", appList()) : L("%@ 以外", appList()));
    if (keyboardType) parts.push_back(L("記録したキーボードだけ"));
    if (parts.empty()) return std::nullopt;
    return joined(parts, "、");
}

std::string RemapRule::sentence() const { return sentence(TargetNames::current()); }

// Builds application phrase, key, trigger phrase and action in that order. The app phrase is left
// out when the list is empty, which also keeps back() below from reading an empty string.
std::string RemapRule::sentence(const TargetNames& names) const {
    std::string appPhrase;
    if (appScope != AppScope::all) {
        const std::string list = appList();
        if (!list.empty()) {
            // In UTF-8 a last byte below 0x80 is an ASCII character: "Safari" gets a space before
            // the Japanese, a name ending in kana does not. Without the cast, a signed char would
            // make every byte pass.
            const bool asciiEnd = static_cast<unsigned char>(list.back()) < 0x80;
            const std::string spacer = asciiEnd ? " " : "";
            appPhrase = appScope == AppScope::only ? L("%@%@で ", list, spacer) : L("%@%@以外で ", list, spacer);
        }
    }
    // A full-width bracket brings its own space: one more would read as two.
    const std::string from = fromText();
    const std::string key = appPhrase + from + (from.ends_with("）") ? "" : " ");
    // These two triggers put the action together in their own way and return here; the others
    // share the ending at the bottom and differ only in their phrase.
    switch (trigger) {
    case RemapTrigger::hold: return key + L("を押している間、") + target.action(true, names);
    case RemapTrigger::tapHold: {
        // A key name after the Japanese gets its space, as the tap's does ("押し続けたら esc を…").
        std::string held = holdTarget.action(true, names);
        // The same byte test at the front: "esc" becomes " esc", while Japanese text or a space
        // already there stays as it is. The empty check guards front().
        if (!held.empty() && static_cast<unsigned char>(held.front()) < 0x80 && held.front() != ' ') held.insert(0, " ");
        const std::string tap = target.action(false, names);
        const bool bracket = tap.starts_with("（") || tap.starts_with("「");
        return key + L("を短く押したら") + (bracket ? "" : " ") + tap + L("、押し続けたら") + held;
    }
    default: break;
    }
    std::string phrase;
    switch (trigger) {
    case RemapTrigger::press: phrase = L("を押したら"); break;
    case RemapTrigger::alone: phrase = L("を単独で押したら"); break;
    case RemapTrigger::double_: phrase = L("を2回押したら"); break;
    case RemapTrigger::simultaneous: phrase = L("を同時に押したら"); break;
    case RemapTrigger::longPress: phrase = L("を%@秒押し続けたら", seconds(longPress)); break;
    default: break;
    }
    return key + phrase + L("、") + target.action(false, names);
}

// The starting rules, used by cachedRules() when there is no readable cache. The names looked up
// here have to match the keys of the table built there.
std::vector<RemapRule> RemapRule::defaults(const std::map<std::string, bool>& enabled) {
    auto on = [&](const std::string& name) {
        // A name missing from the table counts as off; find() is needed because operator[] does
        // not work on a const map.
        auto it = enabled.find(name);
        return it != enabled.end() && it->second;
    };
    auto keyTarget = [](std::uint32_t code) {
        auto t = RemapTarget::make(RemapTargetKind::key);
        t.key = KeyCombo{code, 0};
        return t;
    };
    auto hyper = RemapTarget::make(RemapTargetKind::modifiers);
    hyper.mods = KeyCombo::hyper;
    auto rightClick = RemapTarget::make(RemapTargetKind::click);
    rightClick.button = ClickButton::right;

    // Rules that are off are still in the list, so they can be switched on later. The two on caps
    // lock differ in modifiers and trigger, so remapWarning() does not take them for duplicates.
    return {
        make(on("capsHyper"), KeyCode::capsLock, 0, RemapTrigger::hold, hyper),
        make(on("shiftCapsPageDown"), KeyCode::capsLock, SideMod::lshift, RemapTrigger::press, keyTarget(KeyCode::pageDown)),
        make(on("leftCmdEisu"), KeyCode::leftCommand, 0, RemapTrigger::alone, keyTarget(KeyCode::eisu)),
        make(on("rightCmdKana"), KeyCode::rightCommand, 0, RemapTrigger::alone, keyTarget(KeyCode::kana)),
        make(on("rightShiftClick"), KeyCode::rightShift, 0, RemapTrigger::hold, rightClick),
    };
}

} // namespace varnok
