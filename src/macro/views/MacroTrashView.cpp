/*
 * Shows the model's macro trash as a header over either a scrolling list or a text saying that it
 * is empty. The view observes the trash and calls refresh() on a change, which switches between
 * the two and hands LazyRows a new set of callbacks; makeRow() then builds a row when it is
 * wanted. The buttons call the model or one of the confirmations, and the view does not edit its
 * rows itself: the result comes back through the observed list.
 */
#include "macro/views/MacroTrashView.h"

#include "app/Prefs.h"
#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/LazyRows.h"
#include "look/ShownText.h"
#include "look/RoundBox.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnok {

namespace {

std::string keepNote(int days) {
    return L("消したマクロは、動かすキーの割り当てとパレットの項目と一緒に、ここに %@日残ります。元に戻すと、それも一緒に戻ります。",
             std::to_string(days));
}

// The name, then the detail texts, as the row shows them.
std::string joinedTexts(const TrashedMacro& e) {
    std::string joined = e.macro.name;
    for (const std::string& line : MacroTrashView::details(e)) joined += " | " + line;
    return joined;
}

// The row keeps pointers to its two buttons so that rowButtons() can return them without searching
// the child widgets.
class TrashRow : public RoundBox {
public:
    explicit TrashRow(QWidget* parent = nullptr) : RoundBox(Theme::surface, parent) {}
    ActionButton* restore = nullptr;
    ActionButton* purge = nullptr;
};

} // namespace

MacroTrashView::MacroTrashView(PaneServices services, QWidget* parent) : QWidget(parent), s_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(20, 12, 20, 12);
    h->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(new ThemeLabel(L("ゴミ箱"), UIType::heading(), Theme::ink, header));
    titleRow->addStretch(1);
    empty_ = new ActionButton(L("ゴミ箱を空にする…"), ActionKind::stop, [this] { confirmEmpty(); }, header);
    titleRow->addWidget(empty_);
    h->addLayout(titleRow);
    note_ = new ThemeLabel(keepNote(s_.prefs.trashDays.get()), UIType::note(), Theme::sub, header);
    note_->setWordWrap(true);
    h->addWidget(note_);
    column->addWidget(header);

    emptyText_ = new ThemeLabel(L("ゴミ箱は空です"), UIType::body(), Theme::sub, this);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(emptyText_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    rows_ = new LazyRows(*scroll_);
    rows_->setMargins(QMargins(20, 8, 20, 8));
    rows_->setSpacing(8);
    column->addWidget(scroll_, 1);

    subscriptions_.push_back(s_.macroModel().macroTrash.observe([this] { refresh(); }));
    // A changed number of days alters only the note's text, so the rows are left as they are.
    subscriptions_.push_back(s_.prefs.trashDays.observe([this] { note_->setText(QString::fromStdString(keepNote(s_.prefs.trashDays.get()))); }));
    // The first fill, made once all the widgets that refresh() touches exist.
    refresh();
}

MacroTrashView::~MacroTrashView() = default;

std::string MacroTrashView::when(TimePoint deletedAt, const std::string& zone) {
    return formatDate(deletedAt, L10nDate::format("M月d日 H:mm", "MMMd Hmm"), L10nDate::isJapanese() ? "ja_JP" : "", zone);
}

std::vector<std::string> MacroTrashView::details(const TrashedMacro& e, const std::string& zone) {
    std::vector<std::string> out{L("手順 %@", std::to_string(e.macro.count())), L("%@に %@ で削除", when(e.deletedAt, zone), e.machine)};
    // One kind is enough to add this text, and the other is then shown as zero: two key
    // assignments without palette items give "割り当て 2・パレット 0".
    if (!e.rules.empty() || !e.paletteItems.empty())
        out.push_back(L("割り当て %@・パレット %@", std::to_string(e.rules.size()), std::to_string(e.paletteItems.size())));
    return out;
}

// isHidden() reads the widget's own hidden flag, so the answer is right even while the page itself
// is not on screen; isVisible() would be false then.
bool MacroTrashView::showsEmpty() const { return !emptyText_->isHidden(); }

std::vector<std::string> MacroTrashView::rowTexts() const {
    std::vector<std::string> out;
    for (const TrashedMacro& e : s_.macroModel().macroTrash.get()) out.push_back(joinedTexts(e));
    return out;
}

std::vector<std::pair<ActionButton*, ActionButton*>> MacroTrashView::rowButtons() {
    std::vector<std::pair<ActionButton*, ActionButton*>> out;
    for (std::size_t i = 0; i < rows_->count(); ++i) {
        // The cast holds because every row comes from makeRow(), which creates a TrashRow. Asking
        // for a row by index makes it if needed.
        auto* row = static_cast<TrashRow*>(rows_->row(i));
        out.emplace_back(row->restore, row->purge);
    }
    return out;
}

void MacroTrashView::refresh() {
    const auto& trash = s_.macroModel().macroTrash.get();
    // The button, the text and the list are all set from the same list, so exactly one of the text
    // and the list is shown, and emptying is offered only when there is something to delete.
    empty_->setEnabled(!trash.empty());
    emptyText_->setVisible(trash.empty());
    scroll_->setVisible(!trash.empty());
    // Rows are made again for every change of the trash, as they come into view.
    LazyRows::Rows rows;
    rows.count = trash.size();
    // The generation is raised once, when the lambda is created, and is shared by all its keys.
    // Entry 0 is "1:0" after the first refresh and "2:0" after the next, so no key matches an
    // older one and no row is kept with outdated contents.
    rows.key = [generation = ++generation_](std::size_t i) { return std::to_string(generation) + ":" + std::to_string(i); };
    // The entry is read from the model when its row is made, which may be long after this refresh.
    // The index still fits because a change of the trash runs refresh() again with a new count.
    rows.make = [this](std::size_t i) { return makeRow(s_.macroModel().macroTrash.get()[i]); };
    rows_->setRows(std::move(rows));
}

QWidget* MacroTrashView::makeRow(const TrashedMacro& e) {
    auto* row = new TrashRow;
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(12, 12, 12, 12);
    r->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The texts wrap in a narrow page, so the buttons always stay inside the row.
    auto* name = new ThemeLabel(shownUtf8(e.macro.name, shownNameLimit), UIType::bodyBold(), Theme::ink, row);
    name->setWordWrap(true);
    texts->addWidget(name);
    auto* info = new QHBoxLayout;
    info->setSpacing(12);
    for (const std::string& line : details(e)) {
        auto* part = new ThemeLabel(line, UIType::monoDigits(UIType::note()), Theme::sub, row);
        part->setWordWrap(true);
        info->addWidget(part);
    }
    info->addStretch(1);
    texts->addLayout(info);
    r->addLayout(texts, 1);
    r->addSpacing(8);
    // The button's action outlives this call, so it takes a copy of the id and not the reference
    // e, which points into the model's list.
    const Uuid id = e.id();
    row->restore = new ActionButton(L("元に戻す"), ActionKind::sub, [this, id] { s_.macroModel().restoreMacro(id); }, row);
    // The confirmation needs the name as well as the id at the time of the click, so the whole
    // entry is copied.
    const TrashedMacro entry = e;
    row->purge = new ActionButton(L("完全に削除…"), ActionKind::stop, [this, entry] { confirmForever(entry); }, row);
    r->addWidget(row->restore);
    r->addWidget(row->purge);
    return row;
}

void MacroTrashView::confirmEmpty() {
    const std::size_t count = s_.macroModel().macroTrash.get().size();
    // Nothing is deleted without a question: with no dialogs available the method returns, just as
    // it does for an empty trash.
    if (count == 0 || !s_.platform.dialogs) return;
    const auto alert = platform::Alert::confirmDestructive(
        L("ゴミ箱を空にしますか？"),
        L("%@つのマクロを完全に削除します。元に戻せません。ほかの Mac のゴミ箱からも消えます。", std::to_string(count)), L("空にする"));
    // Only answer 0, the destructive button, goes ahead; any other answer leaves the trash alone.
    if (s_.platform.dialogs->alert(alert) == 0) s_.macroModel().emptyMacroTrash();
}

void MacroTrashView::confirmForever(const TrashedMacro& entry) {
    if (!s_.platform.dialogs) return;
    const auto alert = platform::Alert::confirmDestructive(L("「%@」を完全に削除しますか？", entry.macro.name), L("元に戻せません。"),
                                                           L("完全に削除"));
    // The entry is removed by its id, so its position in the trash does not matter, even if the
    // list has changed since the row was made.
    if (s_.platform.dialogs->alert(alert) == 0) s_.macroModel().removeFromMacroTrash(entry.id());
}

} // namespace varnok
