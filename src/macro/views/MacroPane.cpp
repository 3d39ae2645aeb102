/*
 * Builds the page's widgets once and then lets the models drive it: a change to macros, drafts,
 * selections or the trash flag runs refreshDetail, which either refreshes the open editor or swaps
 * the detail view. Sheets go through present, which shows one at a time, and their callbacks write
 * to the model, whose watches bring the result back to the page. The add popover opens from the
 * button or from the helper's focus request, and manual closes it and opens the add sheet after a
 * short delay. Callbacks capture the page itself, so the destructor cuts them off before the
 * members go.
 */
#include "macro/views/MacroPane.h"

#include "base/L10n.h"
#include "base/Scheduler.h"
#include "claude/DraftsModel.h"
#include "request-controls/ClaudeReply.h"
#include "look/ActionButton.h"
#include "look/NameSheet.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/ThemeRule.h"
#include "look/UIType.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroModel.h"
#include "macro/views/AddMacroSheet.h"
#include "macro/views/ColumnResizer.h"
#include "macro/views/DraftView.h"
#include "macro/views/GroupOrderSheet.h"
#include "macro/views/MacroEditor.h"
#include "macro/views/MacroList.h"
#include "macro/views/StepSlots.h"
#include "platform/Platform.h"
#include "platform/StatusBar.h"
#include "platform/UserDefaults.h"
#include "remap/RulesModel.h"
#include "settings/Feature.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace varnok {

// Starts at 0, so a helper whose count is still 0 has nothing to answer and no popover opens on
// the first show.
int MacroPane::seenFocusRequest = 0;

// helper_ is taken from drafts_, so drafts_ must stay declared before it in the class.
MacroPane::MacroPane(const PaneServices& services, MacroPaneLinks links, double paneWidth, QWidget* parent)
    : QWidget(parent), s_(services), model_(services.macroModel()), drafts_(services.draftsModel()),
      helper_(drafts_.claude), links_(std::move(links)), paneWidth_(paneWidth),
      ruleSheet_(*this, services.rulesModel().editingRule, [this](const RemapRule& rule, QWidget* window) -> QDialog* {
          // links_ is read at each call, and without a rule editor link no dialog is made.
          return links_.ruleSheet ? links_.ruleSheet(rule, window) : nullptr;
      }) {
    // The stored width replaces the default as it is; applyWidth fits it to the pane at the end of
    // the constructor.
    if (s_.platform.defaults)
        if (auto stored = s_.platform.defaults->doubleValue(MacroPaneRules::listWidthKey)) listWidth_ = *stored;
    setMinimumWidth(int(minPaneWidth(Feature::macro)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(12);
    bar->addWidget(new ThemeLabel(L("マクロ"), UIType::heading(), Theme::ink, toolbar));
    bar->addStretch(1);
    status_ = new ClaudeStatusLine(helper_, toolbar);
    bar->addWidget(status_);
    add_ = new ActionButton("add_circle", L("マクロを追加"), ActionKind::primary, [this] { pressAdd(); }, toolbar);
    bar->addWidget(add_);
    column->addWidget(toolbar);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    main_ = new QWidget(this);
    auto* row = new QHBoxLayout(main_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    MacroList::Requests requests;
    requests.rename = [this](const Uuid& id, const std::string& name) { askName(NameRequest(id, name)); };
    requests.renameGroup = [this](const std::string& group) { askGroupName(GroupRename(group)); };
    requests.orderGroups = [this] { orderGroups(); };
    list_ = new MacroList(s_, links_, std::move(requests), main_);
    list_->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(list_);
    // Dragging writes through setListWidth, so each step of a drag is both saved and applied.
    resizer_ = new ColumnResizer(Binding<double>{[this] { return listWidth_; }, [this](const double& w) { setListWidth(w); }},
                                 MacroPaneRules::minListWidth, MacroPaneRules::maxListWidth, main_);
    row->addWidget(resizer_);
    detailBox_ = new QWidget(main_);
    // The detail area gives way in a narrow page; its controls wrap instead.
    detailBox_->setMinimumWidth(1);
    detailBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    detailColumn_ = new QVBoxLayout(detailBox_);
    detailColumn_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detailBox_, 1);
    row->addWidget(new ThemeRule(Qt::Vertical, main_));
    shelf_ = StepSlots::shelf(model_, false, main_);
    row->addWidget(shelf_);
    column->addWidget(main_, 1);

    reply_ = new ClaudeReply(helper_, this);
    // The palette holds a plain colour and not the theme entry, so this runs once now and again on
    // each theme change.
    const auto paintList = [this] {
        list_->setStyleSheet(QString());
        QPalette pal = list_->palette();
        pal.setColor(QPalette::Window, Theme::ground.now());
        list_->setPalette(pal);
        list_->setAutoFillBackground(true);
    };
    paintList();
    watches_.push_back(Theme::onChange(paintList));

    // These watches all lead to refreshDetail, which works out the whole detail state afresh, so
    // the order in which they fire does not matter.
    watches_.push_back(model_.macros.observe([this] { refreshDetail(); }));
    watches_.push_back(drafts_.macroDrafts.observe([this] { refreshDetail(); }));
    watches_.push_back(model_.macroSelection.observe([this] { refreshDetail(); }));
    watches_.push_back(model_.draftSelection.observe([this] { refreshDetail(); }));
    if (links_.showTrash) watches_.push_back(links_.showTrash->observe([this] { refreshDetail(); }));
    watches_.push_back(helper_.focusRequest.observe([this] { answerFocusRequest(); }));
    for (auto* cell : {&helper_.reply}) watches_.push_back(cell->observe([this] { placeReply(); }));
    watches_.push_back(helper_.phase.observe([this] { placeReply(); }));
    watches_.push_back(PopoverFrame::onShownChange([this] { placeReply(); }));
    applyWidth();
    // No detail view exists yet, so this first call cannot take the early return and builds one.
    refreshDetail();
}

// The watches go first, so no model change can reach a half-destroyed page, and ending the guard
// cuts off a delayed openAddSheet. The popover is a child whose destroyed handler writes to a
// member, so it is deleted here while the members still live. The sheets are given window() and
// not the page, yet their callbacks capture the page, so an open one must go with it.
MacroPane::~MacroPane() {
    watches_.clear();
    guard_.end();
    if (popover_) delete popover_.data();
    if (sheet_) delete sheet_.data();
}

const Macro* MacroPane::selected() const { return MacroPaneRules::selected(model_.macros.get(), model_.macroSelection.get()); }

QSize MacroPane::minimumSizeHint() const { return {int(minPaneWidth(Feature::macro)), QWidget::minimumSizeHint().height()}; }

// Keeps the width as asked, not the one applied. applyWidth derives the applied width from it and
// the pane's width each time, so a narrow window does not overwrite the saved choice.
void MacroPane::setListWidth(double width) {
    listWidth_ = width;
    if (s_.platform.defaults) s_.platform.defaults->set(MacroPaneRules::listWidthKey, width);
    applyWidth();
}

void MacroPane::applyWidth() { list_->setFixedWidth(int(MacroPaneRules::listWidth(listWidth_, paneWidth_))); }

void MacroPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pane's width is its own: it follows every resize.
    paneWidth_ = width();
    applyWidth();
    placeReply();
}

void MacroPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    s_.refreshKM();
    answerFocusRequest();
}

// Puts the reply just under the top of the main row, inset by its outer margin on both sides. The
// width is held at 100 or more, so a very narrow page never asks for a negative layout width.
// Raising it keeps it above the row, which is its sibling.
void MacroPane::placeReply() {
    const int side = ClaudeReply::outerSide;
    const int w = std::max(100, width() - 2 * side);
    reply_->placeClear(QRect(side, main_->y() + 12, w, reply_->layoutFor(w)));
    reply_->raise();
}

// Brings the detail area in line with the models. The state is compared with the one last shown:
// an unchanged state keeps its widget, and any other removes the old view and builds the one for
// the new kind.
void MacroPane::refreshDetail() {
    const MacroPaneRules::Detail now = MacroPaneRules::detail(links_.showTrash && links_.showTrash->get(), model_.draftSelection.get(),
                                                               drafts_.macroDrafts.get(), model_.macros.get(), model_.macroSelection.get());
    std::optional<MacroDraft> draft;
    if (now.kind == MacroPaneRules::Detail::Kind::draft) draft = drafts_.macroDrafts.get()[now.draft];
    // Drafts are compared by value, so a draft whose content changed gets a new view even at the
    // same index. A macro is compared by id alone: renaming the selected macro keeps its editor,
    // while selecting another replaces it. The last test is false only before the first view is
    // built.
    const bool same = now.kind == detail_.kind && now.macro == detail_.macro && draft == shownDraft_ &&
                      (editor_ || draftView_ || trashView_ || empty_);
    detail_ = now;
    // Set before the early return, so the shelf follows the state even when the view stays.
    StepSlots::setShelfEnabled(shelf_, MacroPaneRules::shelfEnabled(now));
    if (same) {
        // The editor stays while its macro does.
        if (editor_) editor_->refresh();
        return;
    }
    shownDraft_ = draft;
    for (QWidget* old : std::initializer_list<QWidget*>{editor_, draftView_, trashView_, empty_})
        if (old) {
            // The call can come from a click inside the old view, such as the editor's delete, so
            // the widget is not destroyed on the spot. It leaves the layout and hides at once, so
            // it does not share the column with its successor until the event loop deletes it.
            detailColumn_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    editor_ = nullptr;
    draftView_ = nullptr;
    trashView_ = nullptr;
    empty_ = nullptr;
    switch (now.kind) {
    case MacroPaneRules::Detail::Kind::trash:
        // Without a trash view link a blank widget takes its place, so the pointer is set and the
        // next refresh still finds the state unchanged.
        trashView_ = links_.trashView ? links_.trashView(detailBox_) : new QWidget(detailBox_);
        detailColumn_->addWidget(trashView_);
        break;
    case MacroPaneRules::Detail::Kind::draft:
        draftView_ = new DraftView(s_, *draft, links_, detailBox_);
        detailColumn_->addWidget(draftView_);
        break;
    case MacroPaneRules::Detail::Kind::macro: {
        const Uuid id = *now.macro;
        MacroEditor::Services es{s_.platform.scheduler, s_.platform.workspace, s_.platform.permissions, {}};
        // Worked out at each call, since the status bar's availability can change while the editor
        // is open. It is true only when there is neither a Mac desktop nor an available status
        // bar.
        es.nothingBringsBack = [&p = s_.platform] { return !p.macDesktop && !(p.statusBar && p.statusBar->available()); };
        editor_ = new MacroEditor(
            s_, id, links_, es,
            [this, id] {
                // The macro is looked up again at the click, so the sheet starts from its current
                // name, and a macro that is gone asks nothing.
                for (const Macro& m : model_.macros.get())
                    if (m.id == id) askName(NameRequest(id, m.name));
            },
            [this, id] {
                if (links_.deleteMacro) links_.deleteMacro(id);
            },
            detailBox_);
        detailColumn_->addWidget(editor_);
        break;
    }
    case MacroPaneRules::Detail::Kind::empty: {
        empty_ = new QWidget(detailBox_);
        auto* c = new QVBoxLayout(empty_);
        c->setSpacing(8);
        c->addStretch(1);
        auto* title = new ThemeLabel(L("まだマクロはありません"), UIType::body(), Theme::ink, empty_);
        title->setAlignment(Qt::AlignCenter);
        c->addWidget(title);
        auto* hint = new ThemeLabel(L("「マクロを追加」から、自分で組むか、Claude Code に頼んで作ってください。"), UIType::note(),
                                    Theme::sub, empty_);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        c->addWidget(hint);
        c->addStretch(1);
        detailColumn_->addWidget(empty_);
        break;
    }
    }
}

// Takes ownership of the sheet. If another is still open, the new one is deleted unshown;
// otherwise it deletes itself on closing and the QPointer sheet_ clears, which lets the next one
// in. QDialog::open returns at once, so results come only through the sheet's own callbacks.
void MacroPane::present(QDialog* sheet, std::function<void()> closed) {
    if (sheet_) {
        delete sheet;
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
    // finished comes for both accept and reject, so the state is reset on cancel too.
    connect(sheet, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    sheet_ = sheet;
    sheet->open();
}

// A request with a macro id renames that macro; one without an id names a new one.
void MacroPane::askName(NameRequest request) {
    naming_ = request;
    const std::string title = request.macro ? L("マクロの名前を変更") : L("マクロを追加");
    present(new NameSheet(title, request.name, [this, request](const std::string& name) { saveName(request, name); }, window()),
            [this] { naming_.reset(); });
}

// A request without an id adds a macro, and so does a rename for which updateMacro returns false.
void MacroPane::saveName(const NameRequest& request, const std::string& name) {
    if (request.macro && model_.updateMacro(*request.macro, [&](Macro& m) { m.name = name; })) return;
    model_.addMacro(name);
}

void MacroPane::askGroupName(GroupRename request) {
    groupNaming_ = request;
    present(new NameSheet(L("まとまりの名前を変更"), request.name,
                          [this, request](const std::string& name) { saveGroupName(request, name); }, window()),
            [this] { groupNaming_.reset(); });
}

void MacroPane::saveGroupName(const GroupRename& request, const std::string& name) {
    // The renamed list goes back in a single set, so watchers see the finished list and no
    // half-renamed group.
    model_.macros.set(MacroLibrary::renamingGroup(model_.macros.get(), request.name, name));
}

void MacroPane::orderGroups() {
    orderingGroups_ = true;
    present(new GroupOrderSheet(MacroLibrary::groups(model_.macros.get()),
                                [this](const std::vector<std::string>& order) { saveGroupOrder(order); }, window()),
            [this] { orderingGroups_ = false; });
}

void MacroPane::saveGroupOrder(const std::vector<std::string>& order) {
    model_.macros.set(MacroLibrary::reorderingGroups(model_.macros.get(), order));
}

// Clears the field focus left by an earlier focus request. The mode stays as last chosen, unless
// the helper is running, when its side is shown.
void MacroPane::pressAdd() {
    addFocusField_ = false;
    if (helper_.running()) addMode_ = AddMacroMode::claude;
    openPopover();
}

void MacroPane::answerFocusRequest() {
    // A page not shown answers when it shows.
    if (!isVisible()) return;
    const int now = helper_.focusRequest.get();
    if (now == seenFocusRequest) return;
    // Marked as seen before anything opens. The count is shared by all macro pages: if it goes
    // from 2 to 3, the first visible page answers 3, and another page shown later finds 3 already
    // seen.
    seenFocusRequest = now;
    addMode_ = AddMacroMode::claude;
    addFocusField_ = true;
    if (popover_) return;   // an open popover answers by itself
    openPopover();
}

void MacroPane::openPopover() {
    if (popover_) return;
    addMenu_ = true;
    // Writes the chosen mode back to the page, so the next popover opens on the same side.
    Binding<AddMacroMode> mode{[this] { return addMode_; }, [this](const AddMacroMode& m) { addMode_ = m; }};
    auto* popover = new AddMacroPopover(model_, helper_, mode, addFocusField_, [this] { manual(); }, *s_.platform.scheduler,
                                        links_.startClaude, this);
    popover->setWindowFlags(Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(popover, &QObject::destroyed, this, [this] { addMenu_ = false; });
    popover_ = popover;
    popover->placeAt(*add_);
    popover->show();
}

void MacroPane::manual() {
    addMenu_ = false;
    // The sheet is opened through the scheduler, which the platform must supply. The guard wraps
    // the callback because the page may be destroyed during the 0.25 delay.
    if (popover_) popover_->close();
    // The popover finishes closing before the sheet comes.
    s_.platform.scheduler->after(manualDelay, guard_.wrap([this] { openAddSheet(); }));
}

void MacroPane::openAddSheet() {
    adding_ = true;
    present(new AddMacroSheet([this](const Macro& m) { model_.addMacro(m); }, [this] { model_.importMacroFile(); },
                              links_.machine, window()),
            [this] { adding_ = false; });
}

void MacroPane::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
