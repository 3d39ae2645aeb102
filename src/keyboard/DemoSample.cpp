/*
 * Builds the fixed launcher entries and key rules shown in demo screenshots, and tells from two
 * environment variables whether that mode is on. entries() turns a small table into launch entries
 * on hyper key combos; rules() pairs the Caps Lock hyper key rule with two rules that use the same
 * modifiers.
 */
#include "keyboard/DemoSample.h"

#include "base/L10n.h"
#include "keyboard/HyperKey.h"
#include "platform/Environment.h"

namespace varnok::DemoSample {

bool active(const platform::Environment& env) { return env.has("VARNOK_SNAPSHOT") && env.get("VARNOK_SAMPLE") == "demo"; }

std::vector<LaunchEntry> entries() {
    struct Row {
        std::string title;
        const char* appPath;
        const char* bundleID;
        std::uint32_t keyCode;
    };
    // The table is not static, so the titles go through L() again on each call.
    const Row rows[] = {
        {"Safari", "/Applications/Safari.app", "com.apple.Safari", 1},
        {L("メモ"), "/System/Applications/Notes.app", "com.apple.Notes", 45},
        {L("カレンダー"), "/System/Applications/Calendar.app", "com.apple.iCal", 8},
        {L("メール"), "/System/Applications/Mail.app", "com.apple.mail", 46},
        {"Finder", "/System/Library/CoreServices/Finder.app", "com.apple.finder", 3},
        {L("ミュージック"), "/System/Applications/Music.app", "com.apple.Music", 35},
        {L("システム設定"), "/System/Applications/System Settings.app", "com.apple.systempreferences", 43},
    };
    std::vector<LaunchEntry> out;
    for (const Row& row : rows) {
        LaunchEntry entry = LaunchEntry::make(row.title, row.appPath, std::string(row.bundleID));
        entry.key = KeyCombo{row.keyCode, KeyCombo::hyper};
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<RemapRule> rules() {
    RemapTarget date = RemapTarget::make(RemapTargetKind::text);
    // Stored as written: the braces are a placeholder, and no date is filled in here.
    date.text = "{日時:yyyy-MM-dd}";
    RemapTarget playPause = RemapTarget::make(RemapTargetKind::system);
    playPause.system = SystemAction::playPause;
    return {
        HyperKey(HyperKey::caps).makeRule(),
        RemapRule::make(true, 2, hyperFlags, RemapTrigger::press, date),
        RemapRule::make(true, 100, hyperFlags, RemapTrigger::press, playPause),
    };
}

} // namespace varnok::DemoSample
