/*
 * Turns a template into its stored name, its texts in the interface's language and a new macro.
 * Names go both ways through the EnumCases table, while the texts and the steps come from a switch
 * each, so a new template needs an entry in the table, in the header's list and in all three
 * switches.
 */
#include "macro/MacroTemplate.h"

#include "base/L10n.h"

namespace varnok::MacroTemplates {

std::optional<MacroTemplate> parse(std::string_view raw) {
    // Exact match, case included; an unknown name gives none rather than a default template.
    for (const auto& [value, name] : EnumCases<MacroTemplate>::cases)
        if (name == raw) return value;
    return std::nullopt;
}

std::string rawValue(MacroTemplate t) {
    for (const auto& [value, name] : EnumCases<MacroTemplate>::cases)
        if (value == t) return std::string(name);
    return {};
}

std::string label(MacroTemplate t) {
    // No default case, so that a compiler can warn when a template has no text; the empty string
    // after the switch is for a value outside the enum.
    switch (t) {
    case MacroTemplate::empty: return L("空のマクロ");
    case MacroTemplate::pages: return L("ページを開いて右寄りに置く");
    case MacroTemplate::folders: return L("フォルダを開いて左上から並べる");
    case MacroTemplate::app: return L("アプリを開いて前に出す");
    case MacroTemplate::morning: return L("Mac の起動でいつものものを開く");
    case MacroTemplate::downloads: return L("ダウンロードに入ったファイルを移す");
    }
    return {};
}

std::string note(MacroTemplate t) {
    switch (t) {
    case MacroTemplate::empty: return L("手順なしで始めます");
    case MacroTemplate::pages: return L("Chrome でページを開き、ウインドウを画面の右寄りに大きく置きます");
    case MacroTemplate::folders: return L("Finder でフォルダを開き、左上から少しずつずらして並べます");
    case MacroTemplate::app: return L("アプリを開くか、開いていれば前に出します");
    case MacroTemplate::morning: return L("起動したときに1回、アプリとページを開きます");
    case MacroTemplate::downloads: return L("ダウンロードに新しく入ったファイルを、決めたフォルダへ移します");
    }
    return {};
}

// Starts from an empty named macro and fills in steps and triggers by template. machine matters
// only to morning and downloads, the two that get a trigger.
Macro make(MacroTemplate t, const std::string& name, const std::string& machine) {
    using K = MacroStep::Kind;
    Macro m = Macro::make(name);
    auto wait = [](double seconds) {
        MacroStep s = MacroStep::make(K::wait);
        s.seconds = seconds;
        return s;
    };
    auto place = [](WindowSpot spot) {
        MacroStep s = MacroStep::make(K::placeWindow);
        s.spot = spot;
        return s;
    };
    switch (t) {
    case MacroTemplate::empty: break;
    case MacroTemplate::pages: {
        MacroStep open = MacroStep::make(K::openPages);
        open.urls = {""};
        open.newWindow = true;
        // The order counts: the window can be placed only once the pages are opened, with a
        // one-second pause in between.
        m.steps = {open, wait(1), place(WindowSpot::browser)};
        break;
    }
    case MacroTemplate::folders:
        // Same pattern as pages, with half a second's pause.
        m.steps = {MacroStep::make(K::openFile), wait(0.5), place(WindowSpot::topLeft)};
        break;
    case MacroTemplate::app: m.steps = {MacroStep::make(K::openApp)}; break;
    case MacroTemplate::morning: {
        MacroStep pages = MacroStep::make(K::openPages);
        pages.urls = {""};
        m.steps = {MacroStep::make(K::openApp), pages};
        m.triggers = {MacroTrigger::make(MacroTrigger::Kind::start, machine)};
        break;
    }
    case MacroTemplate::downloads: {
        MacroStep move = MacroStep::make(K::fileOp);
        move.mode = "move";
        // A placeholder in braces, not a path, so the step is not tied to one file.
        move.path = "{ファイル}";
        // Cleared explicitly, so that no destination is preset whatever MacroStep::make fills in.
        move.dest.clear();
        m.steps = {move};
        MacroTrigger folder = MacroTrigger::make(MacroTrigger::Kind::folder, machine);
        // Kept with the tilde as written; it is not expanded here.
        folder.path = "~/Downloads";
        m.triggers = {folder};
        break;
    }
    }
    return m;
}

} // namespace varnok::MacroTemplates
