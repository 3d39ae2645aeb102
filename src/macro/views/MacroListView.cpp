/*
 * Keeps the macro list's rows as records and does their layout, painting, hit testing, keyboard
 * moves and accessibility in one widget. Most changes to a row just mark the shown list or the
 * layout stale; lay later gives the shown rows their tops and heights, and relayout moves slot
 * widgets and asks for a repaint. That layout state is shared and mutable, so a height asked for
 * at another width overwrites the same tops. A new row appears once it is in the order, is not
 * hidden and relayout has run. Scrolling brings further rows into the measured band and corrects
 * the scroll bar when heights above the view change.
 */
#include "macro/views/MacroListView.h"

#include "look/MIcon.h"
#include "look/ShownText.h"
#include "look/UIType.h"
#include "macro/views/PaneRows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace varnok {

namespace {
// Both the measuring and the painting of a row use these; a change reaches both, while the literal
// sizes 16, 12 and 4 in rowTrailingWidth and paintRow must be kept equal by hand.
constexpr int rowPadX = 12, rowPadY = 8, rowGap = 8;
constexpr int headerButtonWidth = 24, headerButtonHeight = 22, headerButtonGap = 2;
// As a label draws its one line: left, centered, tabs expanded.
constexpr int listCaptionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;
// Shared by measure and paintRow. Were the flags to differ, a title would break into other lines
// than its height was measured for. A word too long for the line is broken inside.
constexpr int rowTitleFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

QFont rowTitleFont(bool bold) {
    QFont f = UIType::body();
    if (bold) f.setWeight(QFont::DemiBold);
    return f;
}

QFont rowCountFont() { return UIType::monoDigits(UIType::note()); }

// No wrapping flag is given, so the height does not depend on the row's width; measure relies on
// that for captions and headers.
int listCaptionHeight(const std::string& text) {
    // Measured as a label measures itself: without the centering, which rounds.
    return QFontMetrics(UIType::note())
        .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, shownText(text, shownNameLimit))
        .height();
}

// The kinds that answer a click, that the arrow keys stop at and that accessibility reports as
// list items. Captions, headers and slots are passed over in all three.
bool isSelectableRow(MacroListRow::Kind k) {
    return k == MacroListRow::Kind::draft || k == MacroListRow::Kind::macro || k == MacroListRow::Kind::trash;
}

// The row's title, padding and trailing parts as the row draws them.
int rowTrailingWidth(const MacroListRow::Face& face) {
    // Must add up to what paintRow takes off the right edge. With an icon alone it is 16 + 8 + 4 =
    // 28, so a row 300 wide leaves its title 300 - 24 - 28 = 248, the same 248 that paintRow
    // arrives at.
    int w = 0;
    if (!face.icon.empty()) w += 16 + rowGap;
    if (!face.key.empty()) w += QFontMetrics(MacroKeyCap::capFont()).horizontalAdvance(QString::fromStdString(face.key)) + 12 + rowGap;
    if (!face.count.empty()) w += QFontMetrics(rowCountFont()).horizontalAdvance(QString::fromStdString(face.count)) + rowGap;
    return w + 4;
}

int rowLeadWidth(const MacroListRow::Face& face) { return face.leadIcon.empty() ? 0 : 16 + rowGap; }

} // namespace

// ---------------------------------------------------------------------------------------------------
// Accessibility: the column is a list whose children are its shown rows and a header's buttons.

class MacroListAccessible : public QAccessibleWidget {
public:
    explicit MacroListAccessible(MacroListView* view) : QAccessibleWidget(view, QAccessible::List), view_(view) {}

    // One accessible child: a row, or one button of that row. The position in items() is the child
    // index, so child, childAt and indexOfChild have to go through the same list.
    struct Item {
        MacroListRow* row;
        int button;   // -1: the row itself
    };
    std::vector<Item> items() const {
        std::vector<Item> out;
        for (MacroListRow* r : view_->shown()) {
            // Slot widgets are real child widgets and are counted by QAccessibleWidget; listing
            // them here too would report them twice.
            if (r->kind() == MacroListRow::Kind::slot) continue;   // a widget answers for itself
            out.push_back({r, -1});
            for (std::size_t i = 0; i < r->buttons().size(); ++i) out.push_back({r, int(i)});
        }
        return out;
    }
    // Painted rows and buttons take the first indexes and the child widgets follow them. With 10
    // items, index 12 is the base class's child 2.
    int childCount() const override { return int(items().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override {
        // Accessibility asks in screen coordinates, while the rows know only the view's own.
        const QPoint at = view_->mapFromGlobal(QPoint(x, y));
        const auto all = items();
        for (int i = 0; i < int(all.size()); ++i) {
            const QRect r = all[i].button < 0 ? all[i].row->geometry() : all[i].row->buttonRect(all[i].button);
            // Buttons are tried before rows: a button lies inside its header's rectangle, so the
            // row would otherwise answer for it.
            if (all[i].button >= 0 && r.contains(at)) return child(i);
        }
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].button < 0 && all[i].row->geometry().contains(at)) return child(i);
        return QAccessibleWidget::childAt(x, y);
    }
    MacroListView* view() const { return view_; }

private:
    MacroListView* view_;
};

// Stands for one painted row, or for one of its buttons when button_ is 0 or more. It holds plain
// pointers to the view and the row, so it must be deleted before the row is; forgetListAccessible
// does that.
class MacroRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MacroRowAccessible(MacroListView* view, MacroListRow* row, int button) : view_(view), row_(row), button_(button) {}

    bool isValid() const override { return view_ != nullptr; }
    // No QObject stands behind a painted row, which is why these interfaces are registered and
    // found by id rather than looked up by object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QString text(QAccessible::Text t) const override {
        if (button_ >= 0) {
            const auto& b = row_->buttons()[std::size_t(button_)];
            // An icon button without a label of its own is named by its help text, so that it is
            // not announced nameless.
            if (t == QAccessible::Name) return QString::fromStdString(b.label.empty() ? b.help : b.label);
            if (t == QAccessible::Help) return QString::fromStdString(b.help);
            return {};
        }
        if (t == QAccessible::Name) return QString::fromStdString(row_->face().title);
        if (t == QAccessible::Description) return QString::fromStdString(row_->face().iconLabel);
        if (t == QAccessible::Value) return QString::fromStdString(row_->face().count);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QRect r = button_ >= 0 ? row_->buttonRect(std::size_t(button_)) : row_->geometry();
        return QRect(view_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (button_ >= 0) return QAccessible::Button;
        return isSelectableRow(row_->kind()) ? QAccessible::ListItem : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (button_ < 0 && isSelectableRow(row_->kind())) {
            s.selectable = true;
            // Selection is read from the row's face, the soft ground, and not from current_;
            // whoever sets the highlight through setFace thereby sets what is announced.
            s.selected = row_->face().ground == MacroListRow::Ground::soft;
            s.focusable = true;
            s.focused = s.selected && view_->hasFocus();
        }
        if (row_->isHidden()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // Captions, headers and slots offer no action, so nothing is announced as pressable that a
        // click would not answer.
        if (t == QAccessible::ActionInterface && (button_ >= 0 || isSelectableRow(row_->kind())))
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction()) return;
        if (button_ >= 0) {
            // The function is copied before it runs, so it stays alive even if the action removes
            // the row that holds it.
            if (auto action = row_->buttons()[std::size_t(button_)].action) action();
        } else if (auto click = row_->onClick) {
            click();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void forget() { view_ = nullptr; }
    MacroListRow* row() const { return row_; }
    int button() const { return button_; }

private:
    MacroListView* view_;
    MacroListRow* row_;
    int button_;
};

namespace {

// A row's interfaces, one for the row and one per button, by their ids in the accessibility cache.
std::unordered_map<MacroListRow*, std::vector<QAccessible::Id>>& listAccessibleIds() {
    // Shared by all views of the process and keyed by the row's address. An entry must go before
    // its row is freed, or a new row at the same address would inherit the old interfaces.
    static std::unordered_map<MacroListRow*, std::vector<QAccessible::Id>> ids;
    return ids;
}

void forgetListAccessible(MacroListRow* row) {
    auto& all = listAccessibleIds();
    auto it = all.find(row);
    if (it == all.end()) return;
    // An id of 0 marks a row or button that was never asked for, and has no interface to delete.
    // Deleting by id also frees the interface, which the cache owns.
    for (QAccessible::Id id : it->second)
        if (id) QAccessible::deleteAccessibleInterface(id);
    all.erase(it);
}

QAccessibleInterface* macroListFactory(const QString&, QObject* object) {
    // MacroListView declares no Q_OBJECT, so the class name handed in is a base class's and cannot
    // tell it apart; the dynamic_cast does. Null leaves other objects to the other factories.
    if (auto* v = dynamic_cast<MacroListView*>(object)) return new MacroListAccessible(v);
    return nullptr;
}

} // namespace

QAccessibleInterface* MacroListAccessible::child(int index) const {
    const auto all = items();
    if (index < 0) return nullptr;
    if (index >= int(all.size())) return QAccessibleWidget::child(index - int(all.size()));
    const Item item = all[std::size_t(index)];
    // Interfaces are made on first request and kept, so the same child gives the same interface
    // each time. Slot 0 is the row and slot i + 1 its button i: a header with two buttons has
    // three ids, and button -1 lands on 0.
    auto& ids = listAccessibleIds()[item.row];
    ids.resize(item.row->buttons().size() + 1, 0);
    QAccessible::Id& id = ids[std::size_t(item.button + 1)];
    if (!id) id = QAccessible::registerAccessibleInterface(new MacroRowAccessible(view_, item.row, item.button));
    return QAccessible::accessibleInterface(id);
}

int MacroListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compared by row and button rather than by address; an interface of another kind is looked
    // for among the child widgets and moved up by the number of items.
    if (auto* r = dynamic_cast<const MacroRowAccessible*>(child)) {
        const auto all = items();
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].row == r->row() && all[i].button == r->button()) return i;
        return -1;
    }
    const int i = QAccessibleWidget::indexOfChild(child);
    return i < 0 ? -1 : i + int(items().size());
}

// ---------------------------------------------------------------------------------------------------

QRect MacroListRow::geometry() const {
    if (hidden_) return {};
    // Brings the tops and heights up to date for the view's present width. It costs nothing when
    // the layout is current, so callers need not call lay first.
    view_.lay(view_.width());
    return QRect(MacroListView::margin, top_, std::max(0, view_.width() - 2 * MacroListView::margin), height_);
}

QRect MacroListRow::buttonRect(std::size_t index) const {
    const QRect g = geometry();
    if (g.isEmpty() || index >= buttons_.size()) return {};
    // Buttons are placed from the right edge inwards. With two of them, button 1 spans the last 24
    // pixels inside the padding and button 0 begins 24 + 2 further left. QRect's right() is the
    // last column inside, hence the + 1.
    const int fromRight = int(buttons_.size() - 1 - index);
    const int right = g.right() + 1 - pad_.right() - fromRight * (headerButtonWidth + headerButtonGap);
    // Centered in the height left between the paddings, so a caption taller than the button still
    // has it in the middle.
    const int top = g.top() + pad_.top() + (g.height() - pad_.top() - pad_.bottom() - headerButtonHeight) / 2;
    return QRect(right - headerButtonWidth, top, headerButtonWidth, headerButtonHeight);
}

int MacroListRow::measure(int width) const {
    // The height is kept for one width at a time; -1 matches no real width and so forces a new
    // measure. Whatever changes a row's height must reset measuredWidth_.
    if (width == measuredWidth_) return height_;
    switch (kind_) {
    case Kind::caption:
        height_ = pad_.top() + listCaptionHeight(face_.title) + pad_.bottom();
        break;
    case Kind::header:
        height_ = pad_.top() + std::max(listCaptionHeight(face_.title), buttons_.empty() ? 0 : headerButtonHeight) + pad_.bottom();
        break;
    case Kind::slot:
        // A slot with no widget takes no height of its own. Where the widget's height depends on
        // its width it is asked for this very width, otherwise its size hint decides.
        height_ = !widget_ ? 0 : widget_->hasHeightForWidth() ? widget_->heightForWidth(width) : widget_->sizeHint().height();
        break;
    default: {
        // The title gets at least 40 pixels even when the trailing parts leave less, so that
        // wrapping has a usable width in a very narrow view.
        const int textWidth = std::max(40, width - 2 * rowPadX - rowTrailingWidth(face_) - rowLeadWidth(face_));
        const QFontMetrics m(rowTitleFont(face_.bold));
        int text = m.height();
        if (!face_.title.empty()) {
            const QString title = shownText(face_.title, shownNameLimit);
            if (titleWidth_ < 0) {
                // Practically without a width limit, so only the title's own line breaks count. If
                // this gives 200 wide, a text width of 248 reuses the height and one of 150 lays
                // the text out again.
                const QRect natural = m.boundingRect(QRect(0, 0, 1 << 20, 100000), rowTitleFlags, title);
                titleWidth_ = natural.width();
                titleHeight_ = natural.height();
            }
            // Wider than the title it breaks no line: the height is the one measured.
            text = titleWidth_ <= textWidth ? titleHeight_
                                            : m.boundingRect(QRect(0, 0, textWidth, 100000), rowTitleFlags, title).height();
        }
        // 18 leaves room for the 16 pixel icons beside a small font. No draft, macro or trash row
        // is thus lower than 18 + 2 * 8 = 34, which sizeHint counts on.
        height_ = std::max(text, 18) + 2 * rowPadY;
    }
    }
    measuredWidth_ = width;
    return height_;
}

int MacroListRow::guess(int width, int oneLine) const {
    if (width == measuredWidth_) return height_;
    // The other kinds are few, and measured at once.
    if (kind_ != Kind::macro && kind_ != Kind::draft) return measure(width);
    // The last height may belong to another width or title. It is good enough for a row out of
    // view, because viewMoved has it measured before it is scrolled to.
    return height_ > 0 ? height_ : oneLine;
}

// ---------------------------------------------------------------------------------------------------

MacroListView::MacroListView(QWidget* parent) : QWidget(parent) {
    // A static local, so the factory is installed once per process and not once for each view.
    static const bool installed = [] {
        QAccessible::installFactory(macroListFactory);
        return true;
    }();
    (void)installed;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth, and wrapped titles would not make
    // the column taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

MacroListView::~MacroListView() {
    // Runs while the rows still exist: the registered interfaces point at them and must not
    // outlive them.
    for (auto& r : rows_) forgetListAccessible(r.get());
}

MacroListRow* MacroListView::add(Row::Kind kind) {
    // The list owns the row through rows_, and the pointer handed out stays good until remove.
    // Adding a row does not place it: it starts hidden and is not in order_ yet.
    rows_.push_back(std::unique_ptr<Row>(new Row(*this, kind)));
    return rows_.back().get();
}

MacroListRow* MacroListView::addSlot(QWidget* widget) {
    Row* r = add(Row::Kind::slot);
    r->widget_ = widget;
    widget->setParent(this);
    // Read after the widget has its new parent, since changing the parent can itself hide a
    // widget.
    r->hidden_ = widget->isHidden();
    return r;
}

void MacroListView::remove(Row* row) {
    // Pointers to the row are cleared and its interfaces deleted first; erasing it from rows_
    // comes last because that frees it. A hidden row is not among the shown ones, so its going
    // leaves the layout valid.
    if (pressed_ == row) pressed_ = nullptr;
    if (current_ == row) current_ = nullptr;
    forgetListAccessible(row);
    std::erase(order_, row);
    if (!row->hidden_) {
        shownDirty_ = layoutDirty_ = true;
    }
    std::erase_if(rows_, [row](const std::unique_ptr<Row>& r) { return r.get() == row; });
}

// The height is dropped because a header with buttons is at least as high as they are. As with the
// other setters, nothing moves until relayout.
void MacroListView::setButtons(Row* row, std::vector<Row::Button> buttons) {
    row->buttons_ = std::move(buttons);
    row->measuredWidth_ = -1;
    layoutDirty_ = true;
}

void MacroListView::setPad(Row* row, QMargins pad) {
    row->pad_ = pad;
    row->measuredWidth_ = -1;
    layoutDirty_ = true;
}

void MacroListView::setGapBefore(Row* row, int gap) {
    // The gap lies outside the row's own height, so the measured height stays good and only the
    // positions are stale.
    row->gapBefore_ = gap;
    layoutDirty_ = true;
}

void MacroListView::setFace(Row* row, const Row::Face& face) {
    if (face == row->face_) return;
    const Row::Face& was = row->face_;
    // Only what changes the title's text, weight or room counts: another icon of the same size, a
    // color or the ground leaves the height alone. An icon appearing or going does count, as it
    // takes 24 pixels from the title.
    const bool remeasure = face.title != was.title || face.bold != was.bold || face.key != was.key ||
                           face.count != was.count || face.icon.empty() != was.icon.empty() ||
                           face.leadIcon.empty() != was.leadIcon.empty();
    // Must come before the face is replaced: was refers to the face inside the row, and afterwards
    // both sides would compare equal.
    if (face.title != was.title || face.bold != was.bold) row->titleWidth_ = -1;
    row->face_ = face;
    ++row->facesSet_;
    // A hidden row is not drawn and takes no room, so the layout stays clean; setHidden marks it
    // stale when the row comes back.
    if (row->hidden_) {
        if (remeasure) row->measuredWidth_ = -1;
        return;
    }
    if (remeasure && !layoutDirty_ && laidWidth_ >= 0) {
        // The same height keeps every other row where it is: only this one is drawn again.
        const int before = row->height_;
        row->measuredWidth_ = -1;
        if (row->measure(laidWidth_ - 2 * margin) != before) layoutDirty_ = true;
    } else if (remeasure) {
        row->measuredWidth_ = -1;
        layoutDirty_ = true;
    }
    // With a stale layout the row's place is not settled yet, and the caller's relayout repaints
    // the view instead.
    if (!layoutDirty_) update(row->geometry());
}

void MacroListView::remeasure(Row* row) {
    // For a slot the new height is asked for at the next lay, wherever the slot stands, as guess
    // measures slots at once.
    row->measuredWidth_ = -1;
    layoutDirty_ = true;
}

void MacroListView::setHidden(Row* row, bool hidden) {
    if (row->hidden_ == hidden) return;
    row->hidden_ = hidden;
    // A slot's widget draws itself, so it has to be shown or hidden along with its row.
    if (row->widget_) row->widget_->setVisible(!hidden);
    shownDirty_ = layoutDirty_ = true;
}

bool MacroListView::setOrder(std::vector<Row*> order) {
    if (order == order_) return false;
    order_ = std::move(order);
    // Even a row that is not hidden is missing from the column until it is in this order, as
    // shown() picks from order_ alone.
    shownDirty_ = layoutDirty_ = true;
    return true;
}

const std::vector<MacroListRow*>& MacroListView::shown() const {
    // Rebuilt on demand, so many rows can be hidden or shown in a batch for one pass over the
    // order. The reference stays the same, but its content changes with the next rebuild.
    if (shownDirty_) {
        shown_.clear();
        for (Row* r : order_)
            if (!r->hidden_) shown_.push_back(r);
        shownDirty_ = false;
    }
    return shown_;
}

std::pair<int, int> MacroListView::measuredBand() const {
    const QWidget* viewport = parentWidget();
    const auto* scroll = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    // Without a scroll area of its own the list has no known view, so the band is unbounded and
    // every shown row is measured.
    if (!scroll || scroll->widget() != this) return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    const int screen = std::max(1, viewport->height());
    // Scrolled down by 1000, the view stands at y = -1000 in the viewport, so top is 1000. With a
    // viewport 600 high the band runs from 400 to 2200: one screen above, the visible one and one
    // below.
    const int top = -y();
    return {top - screen, top + 2 * screen};
}

int MacroListView::lay(int width) const {
    if (!layoutDirty_ && width == laidWidth_) return total_;
    const int inner = std::max(0, width - 2 * margin);
    const auto [bandTop, bandBottom] = measuredBand();
    // Laid out as a title is, which gives a line more than the font's height.
    if (oneLine_ <= 0)
        oneLine_ = std::max(QFontMetrics(rowTitleFont(false)).boundingRect(QRect(0, 0, 1 << 20, 100000), rowTitleFlags, "Ag").height(), 18) +
                   2 * rowPadY;
    const int oneLine = oneLine_;
    int y = margin;
    bool first = true;
    // Spacing goes between rows only, a row's own gap above it always. Two rows 34 high without
    // gaps get tops 12 and 50, and the total is 50 + 34 + 12 = 96.
    for (Row* r : shown()) {
        if (!first) y += spacing;
        y += r->gapBefore_;
        r->top_ = y;
        int h = r->guess(inner, oneLine);
        // A row that touches the band is measured for real. Otherwise the estimate goes into
        // height_ while measuredWidth_ is left alone; that difference is how viewMoved later
        // recognizes a row still to be measured.
        if (y < bandBottom && y + h > bandTop) h = r->measure(inner);
        else r->height_ = h;
        y += h;
        first = false;
    }
    total_ = y + margin;
    laidWidth_ = width;
    layoutDirty_ = false;
    // Counts the layouts really made, so that relayout can tell whether one happened since it last
    // placed the widgets, whoever asked for it.
    ++laidSerial_;
    return total_;
}

void MacroListView::relayout() {
    // Hidden, the rows wait for the width they are shown at: a list built before it shows measures
    // each title once, not once more at the width it had before.
    if (!isVisible()) return;
    lay(width());
    // A layout asked for by the scroll area's height for a width counts too: it placed nothing.
    if (laidSerial_ == placedSerial_) return;
    placedSerial_ = laidSerial_;
    // Slots are the one kind with a widget to move; the painted rows need nothing but the repaint
    // below.
    for (Row* r : shown())
        if (r->widget_) r->widget_->setGeometry(r->geometry());
    // The enclosing layout is told only when the height changed, which spares it asking for the
    // hints again after each small change.
    if (total_ != placedTotal_) {
        placedTotal_ = total_;
        updateGeometry();
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

void MacroListView::viewMoved() {
    if (!isVisible()) return;
    if (!layoutDirty_ && laidWidth_ == width()) {
        const auto [top, bottom] = measuredBand();
        const int inner = std::max(0, laidWidth_ - 2 * margin);
        const auto& rows = shown();
        // Tops grow downwards, so a binary search finds the first row whose bottom lies below the
        // band's top; just the rows in the band are checked, not the whole list.
        auto it = std::lower_bound(rows.begin(), rows.end(), top, [](const Row* r, int y) { return r->top_ + r->height_ <= y; });
        // One row not measured at this width is enough to make the layout stale; lay then measures
        // all those in the band.
        for (; it != rows.end() && (*it)->top_ < bottom; ++it)
            if ((*it)->measuredWidth_ != inner) {
                layoutDirty_ = true;
                break;
            }
    }
    // The first row in view stays where it shows while the rows above it take their heights.
    const Row* anchor = nullptr;
    int anchorTop = 0;
    // Only for a layout at an unchanged width, where heights above the view turn from estimates
    // into real ones.
    if (followed_ && layoutDirty_ && laidWidth_ == width()) {
        const auto& rows = shown();
        auto it = std::lower_bound(rows.begin(), rows.end(), -y(), [](const Row* r, int y) { return r->top_ + r->height_ <= y; });
        if (it != rows.end()) {
            anchor = *it;
            anchorTop = anchor->top_;
        }
    }
    relayout();
    if (!anchor || anchor->top_ == anchorTop) return;
    // The scroll area learns the new height at once, so that the bar reaches the new place.
    if (followed_->widgetResizable()) resize(width(), std::max(total_, followed_->viewport()->height()));
    QScrollBar* bar = followed_->verticalScrollBar();
    // If the anchor's top went from 1000 to 1040, the bar moves 40 further and the row stays where
    // it was on the screen. The change of value calls viewMoved again, which has nothing left to
    // do once the rows in the band are measured.
    bar->setValue(bar->value() + anchor->top_ - anchorTop);
}

bool MacroListView::eventFilter(QObject* watched, QEvent* event) {
    // A taller viewport widens the band without moving the bar, so its resize needs watching as
    // well. The event is passed on as usual.
    if (followed_ && watched == followed_->viewport() && event->type() == QEvent::Resize) viewMoved();
    return QWidget::eventFilter(watched, event);
}

void MacroListView::follow() {
    QWidget* viewport = parentWidget();
    auto* scroll = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (scroll && scroll->widget() != this) scroll = nullptr;
    // Runs at each show, so without this the same scroll bar would be connected again and again.
    if (scroll == followed_) return;
    if (followed_) {
        disconnect(followed_->verticalScrollBar(), nullptr, this, nullptr);
        followed_->viewport()->removeEventFilter(this);
    }
    followed_ = scroll;
    if (!followed_) return;
    connect(followed_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewMoved(); });
    // The pointer is not an owning one; clearing it keeps viewMoved from reaching into a scroll
    // area that is gone.
    connect(followed_, &QObject::destroyed, this, [this] { followed_ = nullptr; });
    followed_->viewport()->installEventFilter(this);
}

MacroListRow* MacroListView::rowAt(QPoint at) const {
    lay(width());
    const auto& rows = shown();
    // Finds the first row that begins below the point; the one before it is the only candidate.
    // With rows at 12 and 50, each 34 high, y = 47 leads to the first row, which ends at 45, so
    // the gap yields null.
    auto it = std::upper_bound(rows.begin(), rows.end(), at.y(), [](int y, const Row* r) { return y < r->top_; });
    if (it == rows.begin()) return nullptr;
    Row* r = *std::prev(it);
    return r->geometry().contains(at) ? r : nullptr;
}

std::optional<std::size_t> MacroListView::buttonAt(const Row& row, QPoint at) const {
    for (std::size_t i = 0; i < row.buttons_.size(); ++i)
        if (row.buttonRect(i).contains(at)) return i;
    return std::nullopt;
}

// A scroll area shows no more of its widget's hint than a few dozen lines: for a long list the
// height its rows have at the least stands in for the height, so that asking measures no title
// (before the list shows, at a width it is never shown at).
QSize MacroListView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 200;
    if (layoutDirty_ || width != laidWidth_) {
        constexpr int tallEnough = 1 << 14;
        // Starts one spacing short because the loop adds one for the first row too. Macro rows
        // without gaps add 4 + 34 = 38 each to the initial 20, so from 431 of them on the loop
        // returns without measuring a title.
        int least = 2 * margin - spacing;
        for (const Row* r : shown()) {
            least += spacing + r->gapBefore_;
            if (r->kind_ == Row::Kind::macro || r->kind_ == Row::Kind::draft) least += 18 + 2 * rowPadY;
            if (least >= tallEnough) return {200, least};
        }
    }
    return {200, heightForWidth(width)};
}
QSize MacroListView::minimumSizeHint() const { return {80, 2 * margin}; }
// Not a mere question: it lays the rows out at the given width and overwrites their tops. Code
// that reads top_ therefore has to lay out at width() first, as rowAt and paintEvent do.
int MacroListView::heightForWidth(int width) const { return lay(width); }

void MacroListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MacroListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Fonts decide every measured size, so all rows are reset, hidden ones included, and the
        // one-line height is worked out anew at the next lay.
        for (auto& r : rows_) r->measuredWidth_ = r->titleWidth_ = -1;
        oneLine_ = 0;
        layoutDirty_ = true;
        relayout();
    }
    QWidget::changeEvent(event);
}

void MacroListView::paintRow(QPainter& p, const Row& row) const {
    const Look look = Theme::look();
    const QRect g = row.geometry();
    const Row::Face& face = row.face_;
    if (row.kind_ == Row::Kind::caption || row.kind_ == Row::Kind::header) {
        const QRect inside = g.adjusted(row.pad_.left(), row.pad_.top(), -row.pad_.right(), -row.pad_.bottom());
        QRect text = inside;
        // Ends the caption two pixels before the first button, so that a long one does not run
        // under the icons.
        if (!row.buttons_.empty()) text.setRight(row.buttonRect(0).left() - headerButtonGap - 1);
        p.setFont(UIType::note());
        p.setPen(face.titleColor.resolve(look));
        p.drawText(text, listCaptionFlags, shownText(face.title, shownNameLimit));
        for (std::size_t i = 0; i < row.buttons_.size(); ++i) {
            QColor c = Theme::sub.resolve(look);
            if (pressed_ == &row && pressedButton_ == i) c = Theme::ink.resolve(look);
            MIcon::paint(p, QRectF(row.buttonRect(i)), row.buttons_[i].icon, 16, false, 400, c);
        }
        return;
    }
    if (face.ground != Row::Ground::none) {
        QPainterPath path;
        path.addRoundedRect(QRectF(g), Theme::radius, Theme::radius);
        p.fillPath(path, face.ground == Row::Ground::soft ? Theme::accentSoft.resolve(look) : Theme::surface.resolve(look));
    }
    // The trailing parts are drawn from the right edge inwards: count, key cap, then icon. On
    // screen they read in the opposite order, and what is left between them and the lead icon goes
    // to the title.
    int right = g.right() + 1 - rowPadX;
    const int mid = g.top() + g.height() / 2;
    if (!face.count.empty()) {
        p.setFont(rowCountFont());
        p.setPen(Theme::sub.resolve(look));
        const QString count = QString::fromStdString(face.count);
        const int w = p.fontMetrics().horizontalAdvance(count);
        p.drawText(QRect(right - w, g.top(), w, g.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= w + rowGap;
    }
    if (!face.key.empty()) {
        const QFont f = MacroKeyCap::capFont();
        const QString key = QString::fromStdString(face.key);
        const int w = QFontMetrics(f).horizontalAdvance(key) + 12;
        MacroKeyCap::paintCap(p, QRectF(right - w, mid - 10, w, 20), key, f);
        right -= w + rowGap;
    }
    if (!face.icon.empty()) {
        MIcon::paint(p, QRectF(right - 16, mid - 8, 16, 16), face.icon, 16, face.iconFill, 400, face.iconColor.resolve(look));
        right -= 16 + rowGap;
    }
    int left = g.left() + rowPadX;
    if (!face.leadIcon.empty()) {
        MIcon::paint(p, QRectF(left, mid - 8, 16, 16), face.leadIcon, 16, false, 400, face.leadColor.resolve(look));
        left += 16 + rowGap;
    }
    p.setFont(rowTitleFont(face.bold));
    p.setPen(face.titleColor.resolve(look));
    // The 4 here is the one rowTrailingWidth adds. A narrower rectangle than the measured one
    // would wrap the title into more lines than the row has room for.
    p.drawText(QRect(left, g.top() + rowPadY, std::max(10, right - 4 - left), g.height() - 2 * rowPadY),
               rowTitleFlags | Qt::AlignVCenter, shownText(face.title, shownNameLimit));
    if (hasFocus() && current_ == &row && focusShown_) {
        QPainterPath ring;
        // The two pixel pen reaches one pixel to either side of its path. Inset by one, the ring
        // stays within the row's rectangle, so updating that rectangle is enough to remove it.
        ring.addRoundedRect(QRectF(g).adjusted(1, 1, -1, -1), Theme::radius, Theme::radius);
        p.setPen(QPen(Theme::accent.resolve(look), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
    }
}

void MacroListView::paintEvent(QPaintEvent* event) {
    // heightForWidth may have laid the rows out at another width since the last relayout.
    lay(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const auto& rows = shown();
    // The first row that reaches into the area.
    auto it = std::lower_bound(rows.begin(), rows.end(), area.top(),
                               [](const Row* r, int y) { return r->top_ + r->height_ <= y; });
    for (; it != rows.end() && (*it)->top_ <= area.bottom(); ++it)
        if ((*it)->kind_ != Row::Kind::slot) paintRow(p, **it);
}

bool MacroListView::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        follow();
        // Relayout does nothing while the list is hidden, so changes made before the show are
        // placed here.
        relayout();
    }
    if (event->type() == QEvent::ParentChange) follow();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (Row* r = rowAt(help->pos()))
            if (auto b = buttonAt(*r, help->pos()); b && !r->buttons_[*b].help.empty()) {
                // Given the button's rectangle, the tip goes away once the pointer leaves that
                // button.
                QToolTip::showText(help->globalPos(), QString::fromStdString(r->buttons_[*b].help), this, r->buttonRect(*b));
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void MacroListView::mousePressEvent(QMouseEvent* event) {
    focusShown_ = false;
    // Any new press drops the one before it, so a right click during a left press cancels it.
    pressed_ = nullptr;
    pressedButton_.reset();
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (Row* r = rowAt(event->position().toPoint())) {
        pressed_ = r;
        pressedButton_ = buttonAt(*r, event->position().toPoint());
        if (pressedButton_) update(r->buttonRect(*pressedButton_));
    }
}

void MacroListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The press is taken over and cleared before any callback runs: an action may remove the row
    // or open a menu that handles events of its own.
    Row* was = pressed_;
    const auto button = pressedButton_;
    pressed_ = nullptr;
    pressedButton_.reset();
    if (!was) return;
    const QPoint at = event->position().toPoint();
    // A press that began on a button belongs to it. Let go elsewhere, it does nothing, and it does
    // not fall through to the row's click.
    if (button) {
        update(was->buttonRect(*button));
        // A button acts when let go on itself, as a push button does.
        if (was->buttonRect(*button).contains(at))
            if (auto action = was->buttons_[*button].action) action();
        return;
    }
    // The row may go while its click is answered: nothing of it is read afterwards.
    if (rowAt(at) == was && isSelectableRow(was->kind_))
        if (auto click = was->onClick) click();
}

void MacroListView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard there is no meaningful pointer position, so the menu belongs to the
    // current row and opens at its center.
    Row* r = event->reason() == QContextMenuEvent::Keyboard ? current_ : rowAt(event->pos());
    if (!r || !r->onMenu) return;
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(r->geometry().center()) : event->globalPos();
    // Copied first, so the function outlives the row if the menu's choice removes it.
    auto menu = r->onMenu;
    menu(at);
}

void MacroListView::step(int by) {
    std::vector<Row*> rows;
    for (Row* r : shown())
        if (isSelectableRow(r->kind_)) rows.push_back(r);
    if (rows.empty()) return;
    auto it = std::find(rows.begin(), rows.end(), current_);
    // With no current row, Down starts from -1 and reaches the first row, and Up starts one past
    // the end and reaches the last. The signed type is needed to hold -1.
    std::ptrdiff_t at = it == rows.end() ? (by > 0 ? -1 : std::ptrdiff_t(rows.size())) : it - rows.begin();
    at = std::clamp<std::ptrdiff_t>(at + by, 0, std::ptrdiff_t(rows.size()) - 1);
    Row* next = rows[std::size_t(at)];
    focusShown_ = true;
    QRect g = next->geometry();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            // The point is the row's center and the margin half its height plus 12, so the whole
            // row comes into view with a little room around it. Scrolling runs viewMoved, which
            // can change the row's height and place.
            scroll->ensureVisible(g.center().x(), g.center().y(), 0, g.height() / 2 + margin);
            // The rows scrolled to are measured then, and may have moved it.
            if (next->geometry() != g) {
                g = next->geometry();
                scroll->ensureVisible(g.center().x(), g.center().y(), 0, g.height() / 2 + margin);
            }
            break;
        }
    // At either end the clamp gives the current row again; only its ring is drawn, and its click
    // is not repeated.
    if (next == current_) return update(g);
    // current_ is not moved here but by setCurrent. The row is not touched after its click, which
    // may have removed it, so the whole view is updated rather than its rectangle.
    if (auto click = next->onClick) click();
    update();
}

void MacroListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus that comes by a click does not bring the ring, while tabbing in shows at once where
    // the arrow keys will start.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) focusShown_ = true;
    if (current_) update(current_->geometry());
}

void MacroListView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (current_) update(current_->geometry());
}

void MacroListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: step(-1); break;
    case Qt::Key_Down: step(1); break;
    // Home and End step by more than the number of rows in the order, so from any position the
    // clamp in step stops at the first or the last selectable row.
    case Qt::Key_Home: step(-int(order_.size()) - 1); break;
    case Qt::Key_End: step(int(order_.size()) + 1); break;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace varnok
