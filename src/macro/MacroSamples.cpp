/*
 * Builds a fixed library of sample macros from literals. Two helpers make the steps and the
 * macros; demo() finishes its macros as locals, then copies them into the library and adds a key
 * rule tied to one of them by id, a draft and a trashed macro. The machine name given decides
 * where the start trigger applies and where one macro is switched off.
 */
#include "macro/MacroSamples.h"

#include "remap/RemapTarget.h"

#include <functional>

namespace varnok::MacroSamples {

namespace {

MacroStep step(MacroStep::Kind kind, std::function<void(MacroStep&)> fill = {}) {
    MacroStep s = MacroStep::make(kind);
    // Calling an empty std::function throws, and the clipboard step is made without a fill.
    if (fill) fill(s);
    return s;
}

Macro macro(const char* name, const char* group, std::vector<MacroStep> steps) {
    Macro m = Macro::make(name, std::move(steps));
    m.group = group;
    return m;
}

} // namespace

Library demo(const std::string& machine) {
    using K = MacroStep::Kind;
    Library l;
    Macro morning = macro("朝の準備", "", {
        step(K::openApp, [](MacroStep& s) { s.appPath = "/Applications/Mail.app"; }),
        step(K::openPages, [](MacroStep& s) { s.urls = {"https://calendar.example.com/today"}; }),
        step(K::wait, [](MacroStep& s) { s.seconds = 1; }),
        step(K::placeWindow, [](MacroStep& s) { s.spot = WindowSpot::leftHalf; }),
    });
    morning.triggers = {MacroTrigger::make(MacroTrigger::Kind::start, machine)};
    Macro reply = macro("お礼の返信", "連絡", {
        step(K::text, [](MacroStep& s) { s.text = "ご連絡ありがとうございます。確認して、改めてお返事します。"; }),
        step(K::key, [](MacroStep& s) { s.key = KeyCombo{36, 0}; }),
    });
    Macro weekly = macro("週報を送る", "連絡", {
        step(K::openFile, [](MacroStep& s) { s.path = "~/書類/週報.txt"; }),
        step(K::clipboard),
        step(K::notify, [](MacroStep& s) { s.text = "週報をコピーしました"; }),
    });
    Macro invoice = macro("請求書を開く", "経理", {
        step(K::openPages, [](MacroStep& s) { s.urls = {"https://invoice.example.com/list", "https://bank.example.com/"}; }),
    });
    Macro expenses = macro("経費の入力", "経理", {
        step(K::openApp, [](MacroStep& s) { s.appPath = "/Applications/Numbers.app"; }),
        step(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; }),
        step(K::text, [](MacroStep& s) { s.text = "{日時:yyyy-MM}"; }),
    });
    expenses.offMacs = {machine};
    // The braces copy the locals, so triggers and offMacs have to be set before this line; a later
    // change to a local would not reach the library.
    l.macros = {reply, invoice, morning, weekly, expenses};

    RemapTarget target = RemapTarget::make(RemapTargetKind::macro);
    // The rule points at its macro by id, so it has to be one that is in l.macros.
    target.macro = reply.id;
    // ⌃⌥R
    RemapRule key = RemapRule::make(true, 15, SideMod::lctrl | SideMod::lopt, RemapTrigger::press, target);
    key.anySide = true;
    l.rules = {key};

    MacroDraft draft;
    draft.url = "/samples/マクロの下書き/月末の締め.json";
    draft.macro = macro("月末の締め", "経理", {
        step(K::openPages, [](MacroStep& s) { s.urls = {"https://invoice.example.com/close"}; }),
        step(K::shell, [](MacroStep& s) { s.text = "open ~/経理/{日時:yyyy-MM}"; }),
    });
    // Reached through the draft's macro, so the assignment above has to come first.
    draft.macro->triggers = {MacroTrigger::make(MacroTrigger::Kind::time, "")};
    draft.note = "毎月の締めの日に、請求の一覧と今月のフォルダを開きます。";
    // Fixed text, not the result of a check: step 2, counted from one, is the shell step above.
    draft.problems = {"手順 2: 「open」のあとのフォルダが、この Mac にはありません"};
    l.drafts = {draft};

    l.trashed = {macro("古い転送", "連絡", {step(K::key, [](MacroStep& s) { s.key = KeyCombo{3, 0}; })})};
    return l;
}

} // namespace varnok::MacroSamples
