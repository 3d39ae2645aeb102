/*
 * Builds the editing column of one macro and keeps it in step with the model. The observers call
 * refresh(), which finds the macro by id, sets labels, rows and buttons, and passes the steps to
 * followAddedStep(). Changes go the other way, from the step and trigger bindings, the group sheet
 * and restore() through writeMacro() into the model. A trial or a Claude task works on a copy of
 * the macro taken at that moment.
 */
#include "macro/views/MacroEditor.h"

#include "base/L10n.h"
#include "base/Scheduler.h"
#include "claude/DraftsModel.h"
#include "look/ShownText.h"
#include "look/ActionButton.h"
#include "look/FlowLayout.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroModel.h"
#include "macro/MacroPaneRules.h"
#include "macro/MacroRunLog.h"
#include "macro/views/GroupSheet.h"
#include "macro/views/MacroHistorySheet.h"
#include "macro/views/MacroRunHistory.h"
#include "macro/views/MacroTriggerList.h"
#include "macro/views/PaneRows.h"
#include "macro/views/StepCard.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepSlots.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "remap/RulesModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// Looks into both branches of a step at any depth, so a single nested step that needs the
// permission is enough. An empty list gives false.
bool anyNeedsAX(const std::vector<MacroStep>& steps) {
    for (const MacroStep& s : steps)
        if (needsAX(s.kind) || anyNeedsAX(s.then) || anyNeedsAX(s.otherwise)) return true;
    return false;
}

std::vector<Macro> othersThan(const MacroSeries& macros, const Uuid& id) {
    std::vector<Macro> out;
    for (const Macro& m : macros)
        if (m.id != id) out.push_back(m);
    return out;
}

} // namespace

MacroEditor::MacroEditor(const PaneServices& pane, Uuid macroID, const MacroPaneLinks& links, Services services,
                         std::function<void()> rename, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), pane_(pane), model_(pane.macroModel()), rules_(pane.rulesModel()),
      helper_(pane.draftsModel().claude), macroID_(macroID), links_(links), s_(services), rename_(std::move(rename)),
      remove_(std::move(remove)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(20, 12, 20, 12);
    head->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    name_ = plainLabel("", UIType::heading(), Theme::ink, header, true);
    nameRow->addWidget(name_, 0);
    keyRow_ = new QWidget(header);
    auto* keyLine = new QHBoxLayout(keyRow_);
    keyLine->setContentsMargins(0, 0, 0, 0);
    keyLine->setSpacing(6);
    key_ = new MacroKeyCap("", keyRow_);
    keyLine->addWidget(key_);
    keyLine->addWidget(new ThemeLabel(L("で動かす"), UIType::note(), Theme::sub, keyRow_));
    nameRow->addWidget(keyRow_);
    nameRow->addStretch(1);
    head->addLayout(nameRow);

    // The controls wrap in a narrow page instead of pushing it wider.
    auto* controlBox = new QWidget(header);
    auto* controls = new FlowLayout(controlBox, 8);
    trial_ = new ActionButton("play_arrow", L("試しに動かす"), ActionKind::sub, [this] { trial(); }, controlBox);
    trial_->setToolTip(QString::fromStdString(L("このウインドウを隠してから、前にあったアプリに向けて動かします")));
    controls->addWidget(trial_);
    keyButton_ = new ActionButton("", ActionKind::sub, [this] { assignKey(); }, controlBox);
    controls->addWidget(keyButton_);
    claude_ = new ActionButton(L("Claude Code に頼む"), ActionKind::ghost, {}, controlBox);
    claude_->setToolTip(QString::fromStdString(L("このマクロを Claude Code に説明してもらう・直してもらう")));
    claude_->setAction([this] {
        // exec() blocks until the menu closes, and the unique_ptr then deletes it, so each click
        // builds a menu from the current state.
        if (auto menu = claudeMenu()) menu->exec(claude_->mapToGlobal(QPoint(0, claude_->height())));
    });
    controls->addWidget(claude_);
    edit_ = new ActionButton(L("編集"), ActionKind::ghost, {}, controlBox);
    edit_->setAction([this] {
        if (auto menu = editMenu()) menu->exec(edit_->mapToGlobal(QPoint(0, edit_->height())));
    });
    controls->addWidget(edit_);
    head->addWidget(controlBox);
    column->addWidget(header);

    // noticeRow() sets the label and button pointers, which it takes by reference, so they may be
    // used only after this call. The row stays hidden until refresh() shows it.
    offRow_ = noticeRow("block", false, Theme::sub, offText_, offButton_, L("この Mac でも動かす"),
                        [this] { model_.toggleOffHere(macroID_); });
    offText_->setText(L("この Mac（%@）では動かさない設定です。キー・パレット・ほかの動かし方から呼んでも動きません。", links_.machine));
    column->addWidget(offRow_);
    stoppedRow_ = noticeRow("error", true, Theme::stop, stoppedText_, repair_, L("直し方を頼む"), [this] { repair(); });
    stoppedText_->setColor(Theme::ink);
    column->addWidget(stoppedRow_);
    ThemeLabel* axText = nullptr;
    ActionButton* allow = nullptr;
    axRow_ = noticeRow("warning", true, Theme::warn, axText, allow, L("許可する"), [this] {
        // The system's prompt; the answer shows at the next look.
        if (s_.permissions) s_.permissions->request(platform::Permission::accessibility);
        pane_.refreshKM();
    });
    axText->setText(L("ウインドウを置く・キー・文字・メニューには、アクセシビリティの許可が必要です。"));
    axText->setColor(Theme::warn);
    column->addWidget(axRow_);

    // Nested cards wider than a narrow editor scroll sideways rather than lose their buttons.
    auto* scroll = plainScrollArea(this, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAsNeeded);
    scroll_ = scroll;
    auto* body = new QWidget;
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(20, 12, 20, 12);
    main->setSpacing(16);
    // Each read looks the macro up again, and one that is gone reads as having no steps. A write
    // replaces the whole list at once.
    Binding<std::vector<MacroStep>> steps{[this] {
                                              auto m = macro();
                                              return m ? m->steps.get() : std::vector<MacroStep>{};
                                          },
                                          [this](const std::vector<MacroStep>& list) {
                                              writeMacro([&](Macro& m) { m.steps = list; });
                                          }};
    steps_ = StepSlots::list(pane_, steps, macroID_, false, body);
    main->addWidget(steps_);
    Binding<std::vector<MacroTrigger>> triggers{[this] {
                                                    auto m = macro();
                                                    return m ? m->triggers.get() : std::vector<MacroTrigger>{};
                                                },
                                                [this](const std::vector<MacroTrigger>& list) {
                                                    writeMacro([&](Macro& m) { m.triggers = list; });
                                                }};
    // The other macros are copied here once, as they are when the editor is built.
    triggers_ = new MacroTriggerList(triggers, othersThan(model_.macros.get(), macroID_), links_.triggers, body);
    main->addWidget(triggers_);
    history_ = new MacroRunHistory([this] { return model_.runLog().last(macroID_.string(), 50); }, body);
    main->addWidget(history_);
    main->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // These callbacks capture this, so their subscriptions are kept in watches_, which the
    // destructor clears. The rules decide the key shown and the Accessibility state its row, while
    // the helper's phase touches only the Claude buttons.
    watches_.push_back(rules_.rules.observe([this] { refresh(); }));
    watches_.push_back(pane_.axTrusted().observe([this] { refresh(); }));
    watches_.push_back(model_.runLogVersion.observe([this] {
        stamp_.reset();   // the version says: read again
        history_->refresh();
        refresh();
    }));
    watches_.push_back(helper_.phase.observe([this] { refreshClaude(); }));
    // The trigger list has just been built from these triggers; noting them as shown spares it a
    // second reading in the first refresh().
    if (auto m = macro()) shownTriggers_ = m->triggers;
    refresh();
}

// The observers go first, so that none calls into an editor being torn down. Both sheets are
// children of the window, not of the editor, and their callbacks capture this, so they must not
// outlast it. A QPointer is null once its sheet has been deleted.
MacroEditor::~MacroEditor() {
    watches_.clear();
    if (groupSheet_) delete groupSheet_.data();
    if (historySheet_) delete historySheet_.data();
}

// The row is a child of the editor, but the caller has to add it to the column. The icon takes its
// colour once, from color.now() at the time of the call.
QWidget* MacroEditor::noticeRow(const std::string& icon, bool fill, ColorPair color, ThemeLabel*& text,
                                ActionButton*& button, const std::string& buttonTitle, std::function<void()> action) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 0, 20, 8);
    line->setSpacing(6);
    auto* mark = new MIcon(icon, 16, fill, 400, row);
    mark->setColor(color.now());
    line->addWidget(mark, 0, Qt::AlignTop);
    text = plainLabel("", UIType::note(), Theme::sub, row, true);
    line->addWidget(text, 1);
    line->addSpacing(8);
    button = new ActionButton(buttonTitle, ActionKind::small, std::move(action), row);
    line->addWidget(button, 0, Qt::AlignTop);
    row->hide();
    return row;
}

// Returns a copy, so a caller may keep it while the list changes; nullopt means that the list no
// longer has this id.
std::optional<Macro> MacroEditor::macro() const {
    for (const Macro& m : model_.macros.get())
        if (m.id == macroID_) return m;
    return std::nullopt;
}

void MacroEditor::writeMacro(const std::function<void(Macro&)>& change) {
    // A macro gone meanwhile drops the write.
    model_.updateMacro(macroID_, change);
}

// m points into the model's list, so nothing called here may change that list before the last use
// of m. With the macro gone, the name empties, the trial button is disabled and the notice rows
// hide.
void MacroEditor::refresh() {
    const Macro* m = nullptr;
    for (const Macro& each : model_.macros.get())
        if (each.id == macroID_) m = &each;
    const std::vector<RemapRule> keys = model_.macroKeys(macroID_);
    name_->setText(shownUtf8(m ? m->name : std::string(), shownNameLimit));
    keyRow_->setVisible(!keys.empty());
    // Of several rules the first is shown, the same one that assignKey() opens.
    if (!keys.empty()) key_->setText(keys.front().fromText());
    trial_->setEnabled(m && !m->steps.empty());
    keyButton_->setText(QString::fromStdString(keys.empty() ? L("動かすキーを割り当てる…") : L("動かすキーを変更…")));
    keyButton_->updateGeometry();
    offRow_->setVisible(m && m->offHere(links_.machine));
    axRow_->setVisible(m && !pane_.axTrusted().get() && anyNeedsAX(m->steps));
    // The trigger cards are read again only when the triggers changed: a step edit leaves them be.
    if (m && m->triggers != shownTriggers_) {
        shownTriggers_ = m->triggers;
        triggers_->refresh();
    }
    refreshStopped(m ? std::optional<Macro>(*m) : std::nullopt);
    refreshClaude();
    followAddedStep(m ? m->steps.get() : std::vector<MacroStep>{});
}

// A step counts as added only when the old ids come first, in the same order, and exactly one
// follows. From [a, b], the list [a, b, c] brings c into view, while [a, c, b] or two new steps
// leave the scroll position alone. On the first call shownSteps_ has no value, so opening a macro
// does not scroll; an empty list is a value, so the first step added to it is followed.
void MacroEditor::followAddedStep(const std::vector<MacroStep>& steps) {
    std::vector<Uuid> ids;
    ids.reserve(steps.size());
    for (const MacroStep& s : steps) ids.push_back(s.id);
    // The size test has to precede std::equal, which would otherwise read past the end of a
    // shorter ids.
    const bool added = shownSteps_ && ids.size() == shownSteps_->size() + 1 &&
                       std::equal(shownSteps_->begin(), shownSteps_->end(), ids.begin());
    shownSteps_ = std::move(ids);
    if (!added) return;
    // A step added at the end (a click on the shelf) comes into view, once the list shows its card.
    showStep(shownSteps_->back());
}

// The zero timer fires once control is back in the event loop, and is dropped if the editor is
// deleted before that. The card is looked up by id only then, because the step may be gone again.
void MacroEditor::showStep(const Uuid& id) {
    QTimer::singleShot(0, this, [this, id] {
        auto* list = dynamic_cast<StepListView*>(steps_);
        StepCard* card = list ? list->card(id) : nullptr;
        if (!card || !scroll_ || !scroll_->widget()) return;
        card->buildFields();
        // The cards that come into view make their fields and grow, which moves this one: again
        // until it stays.
        for (int tries = 0; tries < 4; ++tries) {
            // The new heights from the fields outwards, and the scroll range from the body's.
            for (QWidget* w = card; w && w != scroll_; w = w->parentWidget())
                if (QLayout* l = w->layout()) l->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The first pass never ends the loop, because a bar that did not move may only mean
            // that the card was in view before its neighbours grew. From the second pass on, an
            // unchanged value means that the position has settled. Four passes are the limit.
            const int before = scroll_->verticalScrollBar()->value();
            scroll_->ensureWidgetVisible(card, 0, 16);
            if (scroll_->verticalScrollBar()->value() == before && tries > 0) break;
            list->reveal();
        }
    });
}

// refresh() also runs for reasons that leave the log unchanged, so stopped_ is reused while the
// file's size and date match stamp_. Clearing stamp_ forces a read, as the runLogVersion observer
// does.
void MacroEditor::refreshStopped(const std::optional<Macro>& m) {
    if (!m) {
        stoppedRow_->hide();
        return;
    }
    // The log is read again only when its size or date moved.
    LogStamp now;
    std::error_code error;
    const std::filesystem::path file = model_.runLog().file();
    // With an error code these calls do not throw on a missing file. The size is then the same
    // maximum value each time and the date keeps its default, so an absent log compares equal to
    // itself and causes no repeated work.
    now.size = std::filesystem::file_size(file, error);
    now.exists = !error;
    if (now.exists) now.modified = std::filesystem::last_write_time(file, error);
    if (!stamp_ || !(*stamp_ == now)) {
        stamp_ = now;
        ++logReads_;
        stopped_ = MacroPaneRules::stoppedLine(now.exists ? model_.runLog().lastEntry(macroID_.string()) : std::nullopt);
    }
    stoppedRow_->setVisible(stopped_.has_value());
    if (stopped_) stoppedText_->setText(*stopped_);
}

void MacroEditor::refreshClaude() {
    const bool running = helper_.running();
    claude_->setEnabled(!running);
    repair_->setEnabled(!running);
}

// Hides the program's windows, waits trialDelay for the application behind to come forward, then
// runs the copy taken here: an edit made within those 0.4 seconds does not alter the run. Without
// a macro or a scheduler nothing is hidden either.
void MacroEditor::trial() {
    const auto m = macro();
    if (!m || !s_.scheduler) return;
    if (s_.workspace) s_.workspace->hideOwn();
    // The inner callbacks hold these pointers instead of this, and token tells them whether the
    // editor still exists when the run ends.
    MacroModel* model = &model_;
    Scheduler* scheduler = s_.scheduler;
    platform::Workspace* workspace = s_.workspace;
    auto run = links_.run;
    auto stranded = s_.nothingBringsBack;
    s_.scheduler->after(trialDelay, guard_.wrap([model, scheduler, workspace, run, m, stranded, token = guard_.token()] {
        if (!run) return;
        run(*m, "試し", [model, scheduler, workspace, stranded, token](const std::string& result) {
            if (!token) return;
            // A refusal's notice must be seen: the program comes back at once. Where nothing else
            // could bring the window back, it comes back after any run.
            if (workspace && (result == "refused" || (stranded && stranded()))) workspace->activateOwn();
            // The entry of this run gets 0.6 seconds to reach the log. The raised version then
            // makes the observer clear stamp_ and read the log again. token is tested once more
            // because the editor may go during the wait.
            scheduler->after(refreshDelay, [model, token] {
                if (token) model->runLogVersion.set(model->runLogVersion.get() + 1);
            });
        });
    }));
}

// Opens the macro's first rule, or a new one that targets the macro and has no key yet. Either
// goes only into editingRule; the list of rules is not changed here.
void MacroEditor::assignKey() {
    const std::vector<RemapRule> keys = model_.macroKeys(macroID_);
    if (!keys.empty()) {
        rules_.editingRule.set(keys.front());
        return;
    }
    RemapTarget target = RemapTarget::make(RemapTargetKind::macro);
    target.macro = macroID_;
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, target);
    rule.anySide = true;
    rules_.editingRule.set(rule);
}

void MacroEditor::explain() {
    if (auto m = macro()) startClaude(ClaudeTask::explain(*m));
}

// A starter given in the links takes the task in place of the helper.
void MacroEditor::startClaude(const ClaudeTask& task) {
    if (links_.startClaude) links_.startClaude(task);
    else helper_.start(task);
}

void MacroEditor::askFix() {
    // The target is set before the request, so that an observer of focusRequest finds the right
    // macro. Counting up gives each request a value that differs from the last.
    helper_.target.set(macroID_);
    helper_.focusRequest.set(helper_.focusRequest.get() + 1);
}

void MacroEditor::repair() {
    // The button is disabled while the helper runs, but this method can also be called directly.
    if (helper_.running()) return;
    if (auto m = macro()) startClaude(ClaudeTask::repair(*m, model_.runLog().last(macroID_.string(), repairLines)));
}

// A second call does nothing while the sheet is open. open() returns at once, so the sheet lives
// on the heap and deletes itself on closing, which also empties groupSheet_.
void MacroEditor::openGroup() {
    if (groupSheet_) return;
    const auto m = macro();
    auto* sheet = new GroupSheet(m ? m->group : std::string(), MacroLibrary::groups(model_.macros.get()),
                                 [this](const std::string& group) { writeMacro([&](Macro& each) { each.group = group; }); },
                                 window());
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
    groupSheet_ = sheet;
    sheet->open();
}

void MacroEditor::openHistory() {
    const auto m = macro();
    if (historySheet_ || !m || !s_.scheduler) return;
    auto versions = links_.versions;
    // The loader keeps this copy, so the versions are asked for the macro as it was when the sheet
    // opened, whatever changes behind it.
    const Macro current = *m;
    auto* sheet = new MacroHistorySheet(
        current, [versions, current] { return versions ? versions(current) : std::vector<MacroHistory::Version>{}; },
        *s_.scheduler, [this](const Macro& v) { restore(v); },
        [this] {
            if (historySheet_) historySheet_->close();
        },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
    historySheet_ = sheet;
    sheet->open();
}

// Takes over name, steps and triggers in one write; the group and the off-here setting stay as
// they are now. The call comes from the sheet itself, which is possible because close() only
// schedules its deletion.
void MacroEditor::restore(const Macro& version) {
    writeMacro([&](Macro& m) {
        m.name = version.name;
        m.steps = version.steps;
        m.triggers = version.triggers;
    });
    if (historySheet_) historySheet_->close();
}

std::unique_ptr<QMenu> MacroEditor::claudeMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setEnabled(!helper_.running());
    // This entry starts a task at once, while the next one only sets the helper's target and asks
    // for focus.
    menu->addAction(QString::fromStdString(L("説明してもらう")), [this] { explain(); });
    menu->addAction(QString::fromStdString(L("直してもらう…")), [this] { askFix(); });
    for (QAction* a : menu->actions()) a->setEnabled(!helper_.running());
    return menu;
}

// Titles and enabled states are fixed when the menu is built, but the actions find the macro by id
// when chosen. The export therefore writes the macro as it is at the click, and does nothing if it
// has gone.
std::unique_ptr<QMenu> MacroEditor::editMenu() {
    const auto m = macro();
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QString::fromStdString(L("名前を変更…")), [this] {
        if (rename_) rename_();
    });
    menu->addAction(QString::fromStdString(L("まとまり…")), [this] { openGroup(); });
    menu->addAction(QString::fromStdString(L("複製")), [this] { model_.duplicateMacro(macroID_); });
    menu->addAction(QString::fromStdString(L("前のバージョンに戻す…")), [this] { openHistory(); });
    menu->addSeparator();
    QAction* copy = menu->addAction(QString::fromStdString(L("手順を全部コピー")), [this] { model_.copySteps(macroID_); });
    copy->setEnabled(m && !m->steps.empty());
    menu->addAction(QString::fromStdString(L("手順を貼り付け")), [this] { model_.pasteSteps(macroID_); });
    menu->addAction(QString::fromStdString(L("操作を記録して足す…")), [this] { model_.recordSteps(macroID_); });
    menu->addSeparator();
    menu->addAction(QString::fromStdString(m && m->offHere(links_.machine) ? L("この Mac でも動かす") : L("この Mac では動かさない")),
                    [this] { model_.toggleOffHere(macroID_); });
    menu->addAction(QString::fromStdString(L("ファイルに書き出す…")), [this] {
        if (auto now = macro(); now && links_.exportMacro) links_.exportMacro(*now);
    });
    menu->addSeparator();
    QAction* trash = menu->addAction(QString::fromStdString(L("ゴミ箱に入れる")), [this] {
        if (remove_) remove_();
    });
    trash->setProperty("destructive", true);
    return menu;
}

} // namespace varnok
