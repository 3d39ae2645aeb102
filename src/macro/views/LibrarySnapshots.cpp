/*
 * Draws the macro library's widgets with made-up macros, versions and runs, and saves each as a
 * picture. A mode name picks the branch in draw(), which builds the widget on the stack, fills it
 * with sample data, lets drawn() show and grab it, and passes the resulting number to finish.
 */
#include "macro/views/LibrarySnapshots.h"

#include "app/Core.h"
#include "app/SnapshotModes.h"
#include "base/L10n.h"
#include "base/Scheduler.h"
#include "macro/MacroRunLog.h"
#include "macro/views/AddMacroSheet.h"
#include "macro/views/GroupSheet.h"
#include "macro/views/MacroHistorySheet.h"
#include "macro/views/MacroRunHistory.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/RecordingBar.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

namespace varnok::LibrarySnapshots {

namespace {

using K = MacroStep::Kind;

MacroStep sampleStep(K kind, const std::function<void(MacroStep&)>& f) {
    MacroStep s = MacroStep::make(kind);
    f(s);
    return s;
}

Macro sampleMacro() {
    Macro m = Macro::make("月次の提出");
    m.steps = {sampleStep(K::openApp, [](MacroStep& s) { s.appPath = "/Applications/Numbers.app"; }),
               sampleStep(K::wait, [](MacroStep& s) { s.seconds = 1; }),
               sampleStep(K::text, [](MacroStep& s) { s.text = "今月の提出ファイル"; })};
    return m;
}

// Changes a different part in each version: a lacks the last step, b differs in name, steps and
// triggers, and c only in one text. The ages are an hour, two days and nine days, newest first.
// at(1) and at(2) rely on the three steps of sampleMacro().
std::vector<MacroHistory::Version> sampleVersions(const Macro& current, TimePoint now) {
    Macro a = current;
    a.steps.pop_back();
    Macro b = current;
    b.name = "月次の提出（前の名前）";
    b.steps.at(1).off = true;
    b.steps.push_back(sampleStep(K::key, [](MacroStep& s) { s.key = KeyCombo{1, 0x100}; }));
    b.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, "Studio")};
    Macro c = current;
    c.steps.at(2).text = "先月の提出ファイル";
    return {{now - 3600, "Studio", a}, {now - 86400 * 2, "MacBook Air", b}, {now - 86400 * 9, "Studio", c}};
}

int drawn(Core& core, QWidget& widget) {
    widget.show();
    // Runs the pending show and layout events first, so that the grab sees the finished widget.
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    widget.hide();
    return MacroSnapshots::save(core, image);
}

std::vector<std::string> sampleRuns() {
    const char* results[] = {"ok", "missing", "refused", "cancelled", "failed"};
    std::vector<std::string> lines;
    int minute = 0;
    for (const char* r : results) {
        MacroRunEntry e;
        // The times rise with each run: minute goes 0, 7, 14, 21, 28, which gives 20:10, 20:17,
        // 21:24, 22:31 and 22:38. More than five results need care, since the minutes must stay
        // below 60.
        e.at = "2026-12-07T2" + std::to_string(minute / 10) + ":" + std::to_string(10 + minute) + ":00+09:00";
        minute += 7;
        e.macro = "月次の提出";
        e.id = "ID";
        e.trigger = std::string(r) == "ok" ? "キー" : std::string(r) == "refused" ? "時刻" : "試し";
        e.result = r;
        if (e.result == "missing") e.message = "「月次の提出」で、見つからないか動かなかったものがあります: Numbers";
        if (e.result == "failed") e.step = "キー ⌘S";
        if (e.result == "refused") e.message = "「月次の提出」は、この Mac（Studio）では動かさない設定です";
        lines.push_back(e.line());
    }
    return lines;
}

void draw(Core& core, const std::string& mode, const std::function<void(int)>& finish) {
    Scheduler& scheduler = *core.platform().scheduler;
    if (mode == "macrohistory" || mode == "macrohistory:empty") {
        const Macro current = sampleMacro();
        MacroHistorySheet sheet(current, {}, scheduler, {}, {});
        sheet.setVersions(mode == "macrohistory" ? sampleVersions(current, scheduler.now()) : std::vector<MacroHistory::Version>{});
        if (mode == "macrohistory") sheet.select(1);
        finish(drawn(core, sheet));
        return;
    }
    if (mode == "addmacro") {
        AddMacroSheet sheet({}, {}, "Studio");
        sheet.nameField()->setText(QString::fromStdString("朝の準備"));
        sheet.choose(MacroTemplate::morning);
        finish(drawn(core, sheet));
        return;
    }
    if (mode == "macrogroup") {
        GroupSheet sheet("経理", {"経理", "連絡"}, {});
        // The tile is chosen before the text is set, so the picture shows the name field open and
        // the save button enabled.
        sheet.choose(GroupSheet::freshKey);
        sheet.freshField()->setText(QString::fromStdString("月次"));
        finish(drawn(core, sheet));
        return;
    }
    if (mode == "macroruns") {
        MacroRunHistory runs([] { return sampleRuns(); });
        runs.setFixedWidth(560);
        finish(drawn(core, runs));
        return;
    }
    // No test stands here: "macrorecorder", and any mode added to feature() without a branch
    // above, ends in the recording bar.
    MacroRecorderViews::RecordingBar bar({});
    finish(drawn(core, bar));
}

} // namespace

FeatureMaker feature() {
    return snapshotFeature("macro library snapshots",
                           {"macrohistory", "macrohistory:empty", "addmacro", "macrogroup", "macroruns", "macrorecorder"}, draw);
}

} // namespace varnok::LibrarySnapshots
