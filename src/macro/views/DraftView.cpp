/*
 * Lays out one macro draft for review: a fixed header with its title, notes, warnings and buttons,
 * above a scrolling read-only list of its steps. The constructor builds it all from its own copy
 * of the draft, and optional lines exist only when the draft has something for them. Adopt and
 * discard pass that copy to the drafts model, while showing the file goes through a link callback.
 * Nothing here watches for changes, so a changed draft needs a new view.
 */
#include "macro/views/DraftView.h"

#include "base/L10n.h"
#include "claude/DraftsModel.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/SoftTag.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroPaneRules.h"
#include "macro/views/PaneRows.h"
#include "macro/views/StepSlots.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnok {

// The view copies the draft, the links and the pane services but holds the drafts model by
// reference, so that model must outlive it.
DraftView::DraftView(const PaneServices& pane, MacroDraft draft, const MacroPaneLinks& links, QWidget* parent)
    : QWidget(parent), pane_(pane), drafts_(pane.draftsModel()), draft_(std::move(draft)), links_(links) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(20, 12, 20, 12);
    head->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SoftTag(L("下書き"), header), 0, Qt::AlignVCenter);
    // A draft without a macro has no name to show, so its file name stands in, extension included.
    title_ = plainLabel(draft_.macro ? draft_.macro->name : draft_.url.filename().string(), UIType::heading(), Theme::ink,
                        header, true);
    titleRow->addWidget(title_, 1);
    head->addLayout(titleRow);

    if (!draft_.note.empty()) {
        note_ = plainLabel(draft_.note, UIType::body(), Theme::ink, header, true);
        note_->setSelectable(Qt::TextSelectableByMouse);
        head->addWidget(note_);
    }
    // Looked up once, while building. The result decides both the notice below and the adopt
    // button's caption, so the two agree.
    const auto replaces = drafts_.draftReplaces(draft_);
    if (replaces) {
        replace_ = plainLabel(L("入れると、今のマクロ「%@」を置き換えます。", replaces->name), UIType::note(), Theme::sub, header, true);
        head->addWidget(replace_);
    }
    // The error goes first into the same list as the problems: one error and two problems give
    // three entries, with the error at index 0.
    if (draft_.error) head->addWidget(problem(*draft_.error, "warning", Theme::warn, header, problems_));
    for (const std::string& p : draft_.problems) head->addWidget(problem(p, "warning", Theme::warn, header, problems_));
    // What adopting arms but the steps do not show: the triggers and the Macs it stays off on.
    if (draft_.macro)
        for (const std::string& line : MacroPaneRules::armedLines(*draft_.macro))
            head->addWidget(problem(line, "bolt", Theme::sub, header, armed_));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    adopt_ = new ActionButton("check_circle", replaces ? L("置き換える") : L("マクロに入れる"), ActionKind::primary,
                              [this] { drafts_.adoptDraft(draft_); }, header);
    // Only a missing macro turns adopting off. Problem lines alone leave it on, and discarding
    // stays possible either way.
    adopt_->setEnabled(draft_.macro.has_value());
    buttons->addWidget(adopt_);
    discard_ = new ActionButton(L("捨てる"), ActionKind::stop, [this] { drafts_.discardDraft(draft_); }, header);
    discard_->setToolTip(QString::fromStdString(L("下書きのファイルを「捨てた」フォルダへ移します")));
    buttons->addWidget(discard_);
    buttons->addStretch(1);
    // The callback is optional; without one the button does nothing.
    finder_ = new ActionButton(L("Finder で表示"), ActionKind::ghost, [this] {
        if (links_.showInFileManager) links_.showInFileManager(draft_.url);
    }, header);
    buttons->addWidget(finder_);
    head->addLayout(buttons);
    column->addWidget(header);

    // Cards wider than a narrow page scroll sideways rather than run under the bar.
    auto* scroll = plainScrollArea(this, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAsNeeded);
    auto* body = new QWidget;
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(20, 12, 20, 12);
    if (draft_.macro) {
        // The getter captures its own copy of the steps and the setter drops whatever it is given,
        // so nothing done in the list can reach draft_.
        const std::vector<MacroStep> steps = draft_.macro->steps;
        steps_ = StepSlots::list(pane_, Binding<std::vector<MacroStep>>{[steps] { return steps; }, [](const std::vector<MacroStep>&) {}},
                                 std::nullopt, true, body);
        main->addWidget(steps_);
    }
    // Takes up the spare height, so a short list stays at the top.
    main->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

// Builds one row of icon and text and appends its label to the list the caller names, so that list
// keeps the order of the calls. The icon gets the colour that holds now, while the label receives
// the whole pair.
QWidget* DraftView::problem(const std::string& text, const std::string& icon, ColorPair color, QWidget* parent,
                            std::vector<ThemeLabel*>& into) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* mark = new MIcon(icon, 16, true, 400, row);
    mark->setColor(color.now());
    // Aligned to the top, so the icon stays beside the first line when the text takes several.
    line->addWidget(mark, 0, Qt::AlignTop);
    auto* label = plainLabel(text, UIType::note(), color, row, true);
    line->addWidget(label, 1);
    into.push_back(label);
    return row;
}

} // namespace varnok
