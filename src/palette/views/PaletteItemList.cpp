/*
 * Shows one palette as a column: a head, then either a sentence for an empty palette or a
 * scrolling list of rows with a hint below. showPalette rebuilds the column from a copy of the
 * palette, after clear has let the old widgets go. A drag carries a row's index as text; DropArea
 * reads it back, and dropped passes the source and the destination to the model without moving
 * rows itself. Head and rows measure their contents and change to a narrower form when the width
 * runs short.
 */
#include "palette/views/PaletteItemList.h"

#include "palette/PaletteModel.h"
#include "base/L10n.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/ShownText.h"
#include "look/ActionButton.h"
#include "look/PlainScroll.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "palette/views/PalettePane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// Of the part a label shows.
int textWidth(const QFont& font, const std::string& text) {
    return QFontMetrics(font).horizontalAdvance(shownText(text));
}

// A row of widgets at their ideal size, vertically centered.
QWidget* strip(QWidget* parent, int spacing, std::initializer_list<QWidget*> parts) {
    // The parts become children of the box, so they are freed with it. The parent may be null when
    // the box is about to be put into another strip or the head, which adopts it.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* w : parts) {
        w->setParent(box);
        row->addWidget(w, 0, Qt::AlignVCenter | Qt::AlignLeft);
    }
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// Gives none for a drag of another format or for bytes that are not a number: "3" gives 3, "x"
// gives none. Whether such a row exists is checked in dropped.
std::optional<std::size_t> draggedIndex(const QMimeData* data) {
    if (!data || !data->hasFormat(PaletteItemList::dragFormat)) return std::nullopt;
    bool ok = false;
    const unsigned long at = QString::fromUtf8(data->data(PaletteItemList::dragFormat)).toULong(&ok);
    if (!ok) return std::nullopt;
    return std::size_t(at);
}

// The rows' area: takes the drops of its own rows and marks where one would land.
class DropArea : public QWidget {
public:
    DropArea(PaletteItemList& list, QWidget* parent) : QWidget(parent), list_(list) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Qt sends the move and drop events to a widget that has accepted the enter event, so a
        // foreign drag ends here.
        if (draggedIndex(event->mimeData())) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!draggedIndex(event->mimeData())) return;
        event->acceptProposedAction();
        mark_ = markAt(list_.destinationAt(event->position().toPoint()));
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        mark_.reset();
        update();
    }
    void dropEvent(QDropEvent* event) override {
        // A drop comes without a leave event, so the mark has to be taken away here too.
        mark_.reset();
        update();
        const auto source = draggedIndex(event->mimeData());
        if (!source) return;
        event->acceptProposedAction();
        list_.dropped(*source, event->position().toPoint());
    }
    void paintEvent(QPaintEvent*) override {
        if (!mark_) return;
        QPainter p(this);
        // Two points high across the border between rows: a mark at 40 fills 39 and 40.
        p.fillRect(QRect(PaletteItemRow::sideInset, *mark_ - 1, width() - 2 * PaletteItemRow::sideInset, 2),
                   Theme::accent.now());
    }

private:
    // A destination past the last row is marked at that row's bottom edge, the others at the top
    // of the row they would push down.
    int markAt(std::size_t destination) const {
        const auto& rows = list_.rows();
        if (rows.empty()) return 0;
        if (destination >= rows.size()) return rows.back()->geometry().bottom();
        return rows[destination]->geometry().top();
    }

    PaletteItemList& list_;
    std::optional<int> mark_;
};

} // namespace

// --- the head -------------------------------------------------------------------------------------

PaletteListHead::PaletteListHead(QWidget* title, QWidget* buttons, QWidget* parent)
    : QWidget(parent), title_(title), buttons_(buttons) {
    title_->setParent(this);
    buttons_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Adds up the buttons' own size hints instead of asking their layout, whose hint changes once
// place has stacked them. Two buttons 100 and 60 wide give 160 plus one gap; without buttons the
// gap count stays at 0.
QSize PaletteListHead::buttonRow() const {
    int w = 0, h = 0;
    const auto parts = buttons_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* b : parts) {
        w += b->sizeHint().width();
        h = std::max(h, b->sizeHint().height());
    }
    return {w + buttonGap * std::max(0, int(parts.size()) - 1), h};
}

// An exact fit still counts as one row. As the width shrinks the head takes three forms: title and
// buttons side by side, buttons below the title, and buttons below it one above the other.
bool PaletteListHead::fitsOneRow(int width) const {
    return 2 * sideInset + title_->sizeHint().width() + gap + buttonRow().width() <= width;
}

bool PaletteListHead::fitsButtonRow(int width) const { return 2 * sideInset + buttonRow().width() <= width; }

QSize PaletteListHead::buttonsSize(int width) const {
    if (fitsButtonRow(width)) return buttonRow();
    // Narrower than the buttons side by side: one above the other.
    int w = 0, h = 0;
    const auto parts = buttons_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* b : parts) {
        w = std::max(w, b->sizeHint().width());
        h += b->sizeHint().height();
    }
    return {w, h + lineGap * std::max(0, int(parts.size()) - 1)};
}

// Has to agree with place, which sets the parts out by the same tests. Side by side the taller
// part counts; otherwise both heights and the gap between them are added.
int PaletteListHead::heightForWidth(int width) const {
    const int t = title_->sizeHint().height(), b = buttonsSize(width).height();
    return 2 * topInset + (fitsOneRow(width) ? std::max(t, b) : t + lineGap + b);
}

// The width is exactly what fitsOneRow asks for, so the height that goes with it is that of the
// one-row form.
QSize PaletteListHead::sizeHint() const {
    const int w = 2 * sideInset + title_->sizeHint().width() + gap + buttonRow().width();
    return {w, heightForWidth(w)};
}

// The title does not count here, because place cuts it to the width there is; the widest button
// sets the limit.
QSize PaletteListHead::minimumSizeHint() const {
    int widest = 0;
    for (const QWidget* b : buttons_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        widest = std::max(widest, b->sizeHint().width());
    const int w = 2 * sideInset + widest;
    return {w, heightForWidth(w)};
}

void PaletteListHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PaletteListHead::place() {
    const bool two = !fitsOneRow(width());
    const bool stacked = !fitsButtonRow(width());
    const QSize t = title_->sizeHint(), b = buttonsSize(width());
    const int titleWidth = std::min(t.width(), width() - 2 * sideInset);
    // The button strip is built with a horizontal box layout, which can be turned without
    // rebuilding it.
    if (auto* row = qobject_cast<QBoxLayout*>(buttons_->layout())) {
        row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->setSpacing(stacked ? lineGap : buttonGap);
    }
    if (two) {
        title_->setGeometry(sideInset, topInset, titleWidth, t.height());
        buttons_->setGeometry(sideInset, topInset + t.height() + lineGap, b.width(), b.height());
    } else {
        // The lower of the two is centered on the taller: a title 20 high beside buttons 28 high
        // starts 4 points further down.
        const int h = std::max(t.height(), b.height());
        title_->setGeometry(sideInset, topInset + (h - t.height()) / 2, titleWidth, t.height());
        buttons_->setGeometry(width() - sideInset - b.width(), topInset + (h - b.height()) / 2, b.width(), b.height());
    }
    // The parent is told only when the form changes. Doing so at each call could start a new
    // layout, and with it another resize, without need.
    if (two != twoLines_ || stacked != stacked_) {
        twoLines_ = two;
        stacked_ = stacked;
        updateGeometry();
    }
}

// --- the column -----------------------------------------------------------------------------------

PaletteItemList::PaletteItemList(PalettePane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void PaletteItemList::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

void PaletteItemList::clear() {
    // parts_ lists the column's direct widgets; what is inside them goes with them. They are
    // hidden because they remain children until the event loop deletes them, and deleteLater is
    // used because a rebuild may start in a handler of one of these widgets. The loop after it
    // removes what is left in the layout, such as the stretch of an empty palette.
    for (QWidget* w : parts_) {
        column_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    parts_.clear();
    while (column_->count() > 0) delete column_->takeAt(0);
    rows_.clear();
    head_ = nullptr;
    keys_ = nullptr;
    keyButton_ = menuButton_ = nullptr;
    emptyText_ = hint_ = nullptr;
    scroll_ = nullptr;
    rowsArea_ = nullptr;
}

void PaletteItemList::showPalette(const KeyPalette& palette) {
    // The scroll position survives an edit of the same palette.
    const int scrolled = scroll_ && palette_.id == palette.id ? scroll_->verticalScrollBar()->value() : 0;
    // Follows the reading of the scroll position, since clear sets scroll_ to null, and comes
    // before the copy, since the old id was needed for the comparison.
    clear();
    palette_ = palette;

    // The head.
    const auto keys = pane_.keyText(palette);
    warns_ = !keys;
    auto* name = new ThemeLabel(shownUtf8(palette.name, shownNameLimit), UIType::heading(), Theme::ink);
    QWidget* title;
    if (keys) {
        auto* cap = new KeyText(*keys);
        keys_ = new ThemeLabel(L("で出す"), UIType::note(), Theme::sub);
        title = strip(nullptr, 12, {name, strip(nullptr, 6, {cap, keys_})});
        keys_->setObjectName("keys");
        // The label itself says just the words after the key cap, so the key text is kept as a
        // property, from which headKeys reads it.
        keys_->setProperty("keys", QString::fromStdString(*keys));
    } else {
        keys_ = new ThemeLabel(L("出すキーがありません"), UIType::note(), Theme::warn);
        title = strip(nullptr, 12, {name, keys_});
    }
    keyButton_ = new ActionButton(keys ? L("出すキーを変更…") : L("出すキーを割り当てる…"), ActionKind::sub,
                                  [this] { pane_.assignKey(palette_); });
    menuButton_ = new ActionButton(L("編集"), ActionKind::ghost);
    // Set after construction because the menu needs the button as its parent and to open just
    // below it. The menu lives on the stack, as exec returns once it is closed.
    menuButton_->setAction([this] {
        QMenu menu(menuButton_);
        fillHeadMenu(menu);
        menu.exec(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    auto* buttons = strip(nullptr, PaletteListHead::buttonGap, {keyButton_, menuButton_});
    head_ = new PaletteListHead(title, buttons, this);
    column_->addWidget(head_);
    parts_.push_back(head_);

    if (palette.items.empty()) {
        emptyText_ = new ThemeLabel(L("まだ項目はありません。「項目を追加」で、入れる文字や開くページを足してください。"),
                                    UIType::note(), Theme::sub, this);
        emptyText_->setWordWrap(true);
        emptyText_->setContentsMargins(20, 0, 20, 0);
        column_->addWidget(emptyText_);
        parts_.push_back(emptyText_);
        // Takes up the space below the sentence. scroll_, rowsArea_ and hint_ stay null and rows_
        // stays empty for a palette without items.
        column_->addStretch(1);
        return;
    }

    scroll_ = plainScrollArea(this);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it and
    // the rows in it.
    rowsArea_ = new DropArea(*this, nullptr);
    auto* rows = new QVBoxLayout(rowsArea_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < palette.items.size(); ++i) {
        // The index is what a drag of this row carries, so it is good until the next rebuild.
        auto* row = new PaletteItemRow(pane_, palette.items[i], palette, i, rowsArea_);
        rows->addWidget(row);
        rows_.push_back(row);
    }
    rows->addStretch(1);
    scroll_->setWidget(rowsArea_);
    column_->addWidget(scroll_, 1);
    parts_.push_back(scroll_);
    // Once the new rows are laid out, so that the range holds the old position.
    if (scrolled > 0)
        QTimer::singleShot(0, scroll_, [bar = scroll_->verticalScrollBar(), scrolled] { bar->setValue(scrolled); });

    hint_ = new ThemeLabel(L("ドラッグで並べ替えられます。パレットでは、この順に並びます。"), UIType::note(), Theme::sub, this);
    hint_->setWordWrap(true);
    hint_->setContentsMargins(20, 8, 20, 8);
    column_->addWidget(hint_);
    parts_.push_back(hint_);
}

// With a key this is the key text; without one it is the sentence of the warning, and before a
// palette is shown it is empty.
std::string PaletteItemList::headKeys() const {
    if (!keys_) return {};
    if (warns_) return keys_->text();
    return keys_->property("keys").toString().toStdString();
}

bool PaletteItemList::headWarns() const { return warns_; }

void PaletteItemList::fillHeadMenu(QMenu& menu) {
    // The actions hold copies and the pane's pointer, so they do not depend on this list, which
    // may show another palette by the time one runs.
    const KeyPalette palette = palette_;
    PalettePane* pane = &pane_;
    menu.addAction(QString::fromStdString(L("名前を変更…")),
                   [pane, palette] { pane->askName(PalettePane::NameRequest(palette.id, palette.name)); });
    menu.addSeparator();
    menu.addAction(QString::fromStdString(L("このパレットを削除…")), [pane, palette] { pane->askDelete(palette); });
}

// The place to insert before, counted with the dragged row still in the list. With three rows 30
// high, a point at 10 gives 0, one at 20 lies past the first center and gives 1, and one at 80 is
// below the last center and gives 3.
std::size_t PaletteItemList::destinationAt(QPoint inRows) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (inRows.y() < rows_[i]->geometry().center().y()) return i;
    return rows_.size();
}

void PaletteItemList::dropped(std::size_t source, QPoint inRows) {
    // An index beyond the present rows is ignored, as the text of the drag was not checked against
    // them.
    if (source >= rows_.size()) return;
    pane_.model().movePaletteItems({source}, destinationAt(inRows), palette_.id);
}

// --- an item's row --------------------------------------------------------------------------------

PaletteItemRow::PaletteItemRow(PalettePane& pane, const PaletteItem& item, const KeyPalette& palette,
                               std::size_t index, QWidget* parent)
    : QWidget(parent), pane_(pane), item_(item), palette_(palette), index_(index) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sideInset, verticalInset(), sideInset, verticalInset());
    row->setSpacing(spacing);
    if (isHeader()) {
        QFont font = UIType::note();
        font.setWeight(QFont::DemiBold);
        caption_ = new ThemeLabel(titleText(), font, Theme::sub, this);
        row->addWidget(caption_, 1);
    } else {
        // Both forms are built at once and arrange shows the one that fits. The fixed widths of
        // title and kind keep the columns in line from row to row.
        full_ = new QWidget(this);
        auto* f = new QHBoxLayout(full_);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(spacing);
        auto* title = new ThemeLabel(shownUtf8(item.title, shownNameLimit), UIType::body(), Theme::ink, full_);
        title->setFixedWidth(titleWidth);
        f->addWidget(title);
        auto* kind = new ThemeLabel(label(item.kind), UIType::note(), Theme::sub, full_);
        kind->setFixedWidth(kindWidth);
        f->addWidget(kind);
        auto* summary = new ThemeLabel(item.summary(), UIType::note(), Theme::sub, full_);
        summary->setMinimumWidth(summaryMin);
        f->addWidget(summary);
        f->addStretch(1);
        row->addWidget(full_, 1);

        short_ = new QWidget(this);
        auto* s = new QHBoxLayout(short_);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(8);
        auto* shortTitle = new ThemeLabel(shownUtf8(item.title, shownNameLimit), UIType::body(), Theme::ink, short_);
        // Ignored lets the title shrink below its text, so that a long one does not hold the row
        // wide.
        shortTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        s->addWidget(shortTitle, 1);
        s->addSpacing(flexMin);
        row->addWidget(short_, 1);
        short_->hide();
    }
    edit_ = new ActionButton("edit", "", ActionKind::ghost, [this] { openEditor(); }, this);
    edit_->setToolTip(QString::fromStdString(L("編集")));
    edit_->setAccessibleName(QString::fromStdString(L("「%@」を編集", item.title)));
    row->addWidget(edit_);
    setAccessibleName(QString::fromStdString(titleText()));
}

std::string PaletteItemRow::titleText() const {
    // A header may have no title; this text then stands for it in the row and in its accessible
    // name.
    if (isHeader() && item_.title.empty()) return L("区切りの線");
    return item_.title;
}

int PaletteItemRow::fullWidth() const {
    // Adds up what the constructor lays out in the full form, so a change to the columns there has
    // to be made here too. A short summary still counts with summaryMin.
    const int summary = std::max(summaryMin, textWidth(UIType::note(), item_.summary()));
    return 2 * sideInset + titleWidth + spacing + kindWidth + spacing + summary + flexMin + spacing +
           edit_->sizeHint().width();
}

void PaletteItemRow::arrange(int width) {
    if (isHeader()) return;
    const bool compact = width < fullWidth();
    // Returns early just when both the stored form and the widget's real visibility already match.
    // Comparing compact_ alone would miss a full_ whose visibility does not yet follow it.
    if (compact == compact_ && full_->isHidden() == compact) return;
    compact_ = compact;
    full_->setVisible(!compact);
    short_->setVisible(compact);
    // The short form leaves the summary out, so it is given as a tool tip there.
    setToolTip(compact ? QString::fromStdString(item_.summary()) : QString());
}

void PaletteItemRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void PaletteItemRow::openEditor() { pane_.editItem(item_, palette_); }

void PaletteItemRow::fillMenu(QMenu& menu) {
    PalettePane* pane = &pane_;
    // The palette and the item are copied into the actions, so that these do not refer to a row
    // that a rebuild may have removed.
    const KeyPalette palette = palette_;
    const PaletteItem item = item_;
    menu.addAction(QString::fromStdString(L("編集…")), [pane, item, palette] { pane->editItem(item, palette); });
    menu.addSeparator();
    menu.addAction(QString::fromStdString(L("削除…")), [pane, item] { pane->askDeleteItem(item); });
}

void PaletteItemRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which passes the press on. The left press is kept here,
    // so the moves that follow it reach this row.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressedAt_ = event->position().toPoint();
}

void PaletteItemRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Small movements of a click are not a drag. The distance is the sum of both directions: 6
    // across and 5 down make 11, enough where the limit is 10.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before exec, which runs until the drop; the button is let go during the drag, so no
    // release here would end the press.
    pressed_ = false;
    auto* data = new QMimeData;
    data->setData(PaletteItemList::dragFormat, QByteArray::number(qulonglong(index_)));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The picture is the whole row, so the point that was pressed stays under the pointer.
    drag->setHotSpot(pressedAt_);
    drag->exec(Qt::MoveAction);
}

void PaletteItemRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openEditor();
}

void PaletteItemRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

} // namespace varnok
