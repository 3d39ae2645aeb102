/*
 * Shows a palette as a top strip with its name, pin and close buttons, a scrolling list of rows,
 * an optional detail column and a line of key hints. The parts share one PaletteState: hovering a
 * row reports to it, and a change of its selection or pin comes back through observers that
 * repaint and scroll. A click on a row goes to options_.pick instead. Mouse input arrives either
 * through the widgets' own events or as points given to pressAt() and hoverAt(), which test
 * against the same rows. The rows keep pointers into the state's items, so that vector must not
 * change without a new layout.
 */
#include "palette/views/PaletteListView.h"

#include "base/L10n.h"
#include "look/ShownText.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeRule.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"
#include "remap/RemapTarget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace varnok {

namespace {

// The key hints on one line, or, when they are wider than the line, broken after the last "・" that
// still fits, so that no phrase is cut.
std::string fittedHint(const std::string& text, const QFont& font, int width) {
    // Measured with the font the label uses; another font would put the break in the wrong place.
    const QFontMetrics metrics(font);
    const QString all = QString::fromStdString(text);
    if (metrics.horizontalAdvance(all) <= width) return text;
    const QString dot = QString::fromUtf8("・");
    // Tries the dots from right to left and keeps the dot on the first line: if "A・B・" fits but
    // "A・B・C" does not, the result is "A・B・", a break, then "C". The test at > 0 also keeps at - 1
    // from becoming -1, which lastIndexOf() would take as a search from the end. If no piece fits,
    // the text stays unbroken.
    for (qsizetype at = all.lastIndexOf(dot); at > 0; at = all.lastIndexOf(dot, at - 1))
        if (metrics.horizontalAdvance(all.left(at + 1)) <= width) return (all.left(at + 1) + "\n" + all.mid(at + 1)).toStdString();
    return text;
}

// Stands between two rows, not above the first; a point in the gap belongs to no item.
constexpr int kRowGap = 1;
// Left free on both sides of a row, so a row is 12 narrower than the list.
constexpr int kListSide = 6;
constexpr int kListBottom = 8;
constexpr int kControl = 26;

// A plain icon button whose whole 26-point square takes the click.
class IconButton : public QWidget {
public:
    IconButton(const std::string& icon, QWidget* parent) : QWidget(parent) {
        setFixedSize(kControl, kControl);
        setCursor(Qt::ArrowCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        icon_ = new MIcon(icon, 18, false, 400, this);
        layout->addWidget(icon_, 0, Qt::AlignCenter);
    }
    MIcon* icon() const { return icon_; }
    // Called on the press, not on the release; while it is empty a press does nothing.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting keeps the press from travelling up to the strip below, where it would start a
        // window drag.
        event->accept();
        if (onClick) onClick();
    }

private:
    MIcon* icon_;
};

// A strip that drags the window when asked to, from its empty parts.
class Strip : public WindowDragArea {
public:
    Strip(bool drags, QWidget* parent) : WindowDragArea(parent), drags_(drags) {}

protected:
    // Without dragging the press is ignored, which passes it on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override {
        if (drags_) WindowDragArea::mousePressEvent(event);
        else event->ignore();
    }

private:
    bool drags_;
};

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// The half-pixel inset lets a pen of width 1 fill whole pixels: a width of 100 gives a path from
// 0.5 to 99.5, whose stroke covers 0 to 1 and 99 to 100. The background fill and the border both
// use this path, so their corners coincide.
QPainterPath outline(const QRect& r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), PaletteListView::cornerRadius, PaletteListView::cornerRadius);
    return path;
}

// The border, drawn over the content so that no row or column covers it.
class Border : public QWidget {
public:
    // The border lies over the whole view, so without this attribute it would take the clicks
    // meant for the rows and buttons.
    explicit Border(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::line.now(), 1));
        p.drawPath(outline(rect()));
    }
};

} // namespace

// --- the drag area --------------------------------------------------------------------------------

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {}

// Hands the move over to the window system. windowHandle() is null until the native window exists;
// the press is then accepted without moving anything. Presses of other buttons start no move.
void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
    event->accept();
}

// --- rows -----------------------------------------------------------------------------------------

PaletteRows::PaletteRows(PaletteState& state, QWidget* parent) : QWidget(parent), state_(state) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    layoutAll();
}

// Computes the rectangles that painting, hit testing and scrolling share. With a body line of 20,
// two normal rows are 30 high each and start at 0 and 31; with the bottom space the height is 61 +
// 8 = 69. A palette without items still gets a height of 8.
void PaletteRows::layoutAll() {
    rows_.clear();
    const int caption = lineHeight(UIType::note());
    // At least 16, so the icon fits beside a small font. The 10 added below is the inset of 5 at
    // top and bottom that paintEvent() takes off again.
    const int body = std::max(16, lineHeight(UIType::body()));
    int y = 0;
    for (const PaletteItem& item : state_.palette.items) {
        int h = body + 10;
        // A header without a title is a rule: 5 above, 1 for the line, 5 below. One with a title
        // has 8 above its caption and 2 below.
        if (item.kind == PaletteItem::Kind::header) h = item.title.empty() ? 11 : 8 + caption + 2;
        if (!rows_.empty()) y += kRowGap;
        // Stores the item's address, not a copy; it is valid as long as state_.palette.items is
        // not reallocated or replaced.
        rows_.push_back({&item, QRect(kListSide, y, PaletteListView::listWidth - 2 * kListSide, h)});
        y += h;
    }
    height_ = y + kListBottom;
    setFixedHeight(height_);
}

QSize PaletteRows::sizeHint() const { return {PaletteListView::listWidth, height_}; }

// In the coordinates of this widget, independent of scrolling. Headers are found too; an unknown
// id gives no rectangle.
std::optional<QRect> PaletteRows::rowRect(const Uuid& id) const {
    for (const Row& r : rows_)
        if (r.item->id == id) return r.rect;
    return std::nullopt;
}

// Gives null for a header, a gap or the free side margins, so callers can treat the result as
// something that may be picked.
const PaletteItem* PaletteRows::itemAt(QPoint at) const {
    for (const Row& r : rows_)
        if (r.rect.contains(at)) return r.item->kind == PaletteItem::Kind::header ? nullptr : r.item;
    return nullptr;
}

void PaletteRows::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    const QFont bodyFont = UIType::body();
    const QFont noteFont = UIType::note();
    const auto selected = state_.selected.get();
    for (const Row& r : rows_) {
        // Scrolling and small updates repaint part of the list, so rows outside that part are
        // skipped.
        if (!r.rect.intersects(dirty)) continue;
        const PaletteItem& item = *r.item;
        if (item.kind == PaletteItem::Kind::header) {
            if (item.title.empty()) {
                // Five pixels down in a row of 11 is its middle.
                p.fillRect(QRect(r.rect.left() + 8, r.rect.top() + 5, r.rect.width() - 16, 1), Theme::line.now());
            } else {
                p.setFont(noteFont);
                p.setPen(Theme::sub.now());
                // Takes off the 8 and 2 that layoutAll() added, which leaves exactly the caption's
                // line height.
                const QRect text = r.rect.adjusted(8, 8, -8, -2);
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(noteFont).elidedText(shownText(item.title, shownNameLimit), Qt::ElideRight, text.width()));
            }
            continue;
        }
        // Without a selection no row is highlighted. A highlighted row switches icon and title to
        // the ink meant for the accent colour.
        const bool on = selected && *selected == item.id;
        if (on) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r.rect), Theme::radius, Theme::radius);
            p.fillPath(path, Theme::accent.now());
        }
        const QRect inner = r.rect.adjusted(8, 5, -8, -5);
        // Text items get the snippet icon; open and macro items share the other one.
        MIcon::paint(p, QRectF(inner.left(), inner.top(), 16, inner.height()),
                     item.kind == PaletteItem::Kind::text ? "text_snippet" : "open_in_new", 16, false, 400,
                     on ? Theme::accentInk.now() : Theme::sub.now());
        p.setFont(bodyFont);
        p.setPen(on ? Theme::accentInk.now() : Theme::ink.now());
        // The title starts 24 in: 16 for the icon and 8 of space.
        const QRect title(inner.left() + 24, inner.top(), inner.width() - 24, inner.height());
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(bodyFont).elidedText(shownText(item.title, shownNameLimit), Qt::ElideRight, title.width()));
    }
}

void PaletteRows::mousePressEvent(QMouseEvent* event) {
    if (const PaletteItem* item = itemAt(event->position().toPoint()))
        if (onClick) onClick(*item);
}

void PaletteRows::mouseMoveEvent(QMouseEvent* event) {
    const PaletteItem* item = itemAt(event->position().toPoint());
    const std::optional<Uuid> now = item ? std::optional<Uuid>(item->id) : std::nullopt;
    // Only entering a row counts, as a hover handler reports it.
    if (now == hovered_) return;
    // Stored for gaps and headers too, as no row. Moving from a row into a gap and back therefore
    // reports that row again, while moving about inside it reports nothing.
    hovered_ = now;
    if (item && onHover) onHover(*item, event->globalPosition().toPoint());
}

// --- the detail column ----------------------------------------------------------------------------

PaletteDetailView::PaletteDetailView(PaletteState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedWidth(PaletteListView::detailWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = plainScrollArea(this);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    // Created without a parent because setWidget() gives it to the scroll area, which then owns
    // it.
    text_ = new QLabel;
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setContentsMargins(12, 8, 12, 8);
    text_->setFont(UIType::note());
    // Item texts are the user's own; as plain text, something like "<b>" is shown as typed,
    // whereas QLabel's default would guess at rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setAutoFillBackground(false);
    scroll->setWidget(text_);
    layout->addWidget(scroll);
    refresh();
}

// Builds the text from the state's current item, so there is nothing here to keep in step. No
// current item and a header both give an empty column.
std::string PaletteDetailView::preview() const {
    const auto item = state_.current();
    if (!item) return {};
    switch (item->kind) {
    case PaletteItem::Kind::text: return item->text;
    case PaletteItem::Kind::open: {
        std::string out;
        // The line break goes before every target but the first, so two targets give "a", a break
        // and "b" with none at the end.
        for (std::size_t i = 0; i < item->targets.size(); ++i) out += (i ? "\n" : "") + item->targets[i];
        return out;
    }
    case PaletteItem::Kind::macro: return L("マクロ「%@」を動かします", TargetNames::macroName(item->macro));
    case PaletteItem::Kind::header: return {};
    }
    return {};
}

// Sets the colour along with the text, because a palette colour is a fixed value that does not
// follow a theme change by itself.
void PaletteDetailView::refresh() {
    text_->setText(shownText(preview()));
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, Theme::ink.now());
    text_->setPalette(pal);
}

// --- the view -------------------------------------------------------------------------------------

PaletteListView::PaletteListView(PaletteState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), options_(std::move(options)) {
    // Lets the corners outside the rounded outline show what is behind the window; paintEvent()
    // fills just the inside.
    setAttribute(Qt::WA_TranslucentBackground);
    // An explicit option wins over the palette's own setting. The choice is made once: width,
    // columns and hint text all follow from it.
    showsDetail_ = options_.detail.value_or(state_.palette.showsDetail());
    setFixedWidth(widthFor(showsDetail_));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip_ = new Strip(options_.dragsWindow, this);
    auto* stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(10, 6, 6, 4);
    stripRow->setSpacing(6);
    auto* handle = new MIcon("drag_indicator", 16, false, 400, strip_);
    // Presses on the handle, and on the name below, fall through to the strip, so the window can
    // be dragged by them as well.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* name = new ThemeLabel(state_.palette.name, UIType::bodyBold(), Theme::ink, strip_);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* pin = new IconButton("keep", strip_);
    // Changes just the state; the observer of pinned then updates the icon and tooltip.
    pin->onClick = [this] { state_.pinned.set(!state_.pinned.get()); };
    pin_ = pin;
    pinIcon_ = pin->icon();
    auto* close = new IconButton("close", strip_);
    close->setToolTip(QString::fromStdString(L("閉じる（esc）")));
    close->setAccessibleName(QString::fromStdString(L("閉じる")));
    close->onClick = [this] {
        // Calls a copy, so the function stays alive while it runs even if closing resets
        // state_.onClose.
        if (auto onClose = state_.onClose) onClose();
    };
    close_ = close;
    stripRow->addWidget(handle);
    stripRow->addWidget(name);
    stripRow->addStretch(1);
    stripRow->addSpacing(4);
    stripRow->addWidget(pin);
    stripRow->addWidget(close);
    column->addWidget(strip_);

    auto* body = new QWidget(this);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    scroll_ = plainScrollArea(body);
    scroll_->setFixedWidth(listWidth);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    // Has no parent yet; setWidget() below hands it to the scroll area.
    rows_ = new PaletteRows(state_);
    rows_->setAutoFillBackground(false);
    rows_->onClick = [this](const PaletteItem& item) {
        if (options_.pick) options_.pick(item);
    };
    rows_->onHover = [this](const PaletteItem& item, QPoint global) {
        // The host's own pointer position is preferred when it supplies one; otherwise the
        // position from the Qt event is used.
        state_.hover(item.id, options_.pointer ? options_.pointer() : platform::Point{double(global.x()), double(global.y())});
    };
    scroll_->setWidget(rows_);
    bodyRow->addWidget(scroll_);
    // Without the detail column detail_ stays null, which is why refresh() tests it.
    if (showsDetail_) {
        bodyRow->addWidget(new ThemeRule(Qt::Vertical, body));
        detail_ = new PaletteDetailView(state_, body);
        bodyRow->addWidget(detail_);
    }
    column->addWidget(body, 1);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    hintLine_ = new Strip(options_.dragsWindow, this);
    auto* hintRow = new QHBoxLayout(hintLine_);
    hintRow->setContentsMargins(12, 6, 12, 6);
    const QFont hintFont = UIType::font(11);
    const std::string hint = showsDetail_ ? L("return で入れる・⌘C でコピー・esc で閉じる")
                                          : L("return で実行・⌘C でコピー・esc で閉じる・名前の頭の文字で選択");
    // The 24 taken off are the left and right margins of 12. The break is worked out once, which
    // is enough because the view's width is fixed.
    hint_ = new ThemeLabel(fittedHint(hint, hintFont, widthFor(showsDetail_) - 24), hintFont, Theme::sub, hintLine_);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hintRow->addWidget(hint_, 1);
    column->addWidget(hintLine_);

    // The new selection is repainted and then brought into view, so moving it past the visible
    // rows scrolls the list along.
    watches_.push_back(state_.selected.observe([this] {
        refresh();
        scrollToSelected();
    }));
    watches_.push_back(state_.pinned.observe([this] { refresh(); }));
    // The handle is a local of this constructor that refresh() cannot reach, so its colour is set
    // here. update() repaints the background in the new ground colour.
    watches_.push_back(Theme::onChange([this, handle] {
        handle->setColor(Theme::sub.now());
        refresh();
        update();
    }));
    handle->setColor(Theme::sub.now());
    // Created after the other parts and so above them. It must exist before the view is shown,
    // because resizeEvent() uses it without a test.
    border_ = new Border(this);
    setPaletteHeight(options_.height);
    refresh();
}

PaletteListView::~PaletteListView() = default;

// The height at which no row needs scrolling; the 1 is the rule above the hints. A strip of 36,
// rows of 69 and hints of 26 make 132.
int PaletteListView::naturalHeight() const {
    return strip_->sizeHint().height() + rows_->sizeHint().height() + 1 + hintLine_->sizeHint().height();
}

// Without a height the natural one is used. Given 100 for a strip of 36 and hints of 26, the list
// gets 100 - 36 - 1 - 26 = 37; if the strips alone need more than the height, it gets 0 and not a
// negative size.
void PaletteListView::setPaletteHeight(std::optional<int> height) {
    const int total = height.value_or(naturalHeight());
    setFixedHeight(total);
    // The strips keep their sizes; the item list scrolls in what is left.
    scroll_->setFixedHeight(std::max(0, total - strip_->sizeHint().height() - 1 - hintLine_->sizeHint().height()));
}

// Brings colours, tooltips and the detail text up to date. The rows are repainted but not laid out
// again, so this does not take up a changed list of items.
void PaletteListView::refresh() {
    const bool pinned = state_.pinned.get();
    pinIcon_->setColor(pinned ? Theme::accent.now() : Theme::sub.now());
    pin_->setToolTip(QString::fromStdString(pinTip()));
    pin_->setAccessibleName(QString::fromStdString(pinned ? L("ピン留めを解除") : L("ピン留め")));
    // The cast holds because the constructor stores an IconButton in close_.
    static_cast<IconButton*>(close_)->icon()->setColor(Theme::sub.now());
    rows_->update();
    if (detail_) detail_->refresh();
}

std::string PaletteListView::pinTip() const {
    return state_.pinned.get() ? L("ピン留め中: 選んでも閉じません。クリックで解除") : L("ピン留め: 選んでも閉じないようにします");
}

// Takes out the break that fittedHint() may have put in, so the result does not depend on the
// width.
std::string PaletteListView::hint() const {
    std::string text = hint_->text();
    std::erase(text, '\n');
    return text;
}

int PaletteListView::scrolled() const { return scroll_->verticalScrollBar()->value(); }

// Aims at the row's middle with a vertical margin of half its height, so the whole row comes into
// view: 15 above and 15 below the centre for a row of 30. A selected id without a row leaves the
// position unchanged.
void PaletteListView::scrollToSelected() {
    if (!state_.selected.get()) return;
    if (auto r = rows_->rowRect(*state_.selected.get())) scroll_->ensureVisible(r->center().x(), r->center().y(), 0, r->height() / 2);
}

// Handles a press given in the view's coordinates and returns true only when the caller should
// start dragging the window. The buttons are tested first because they lie inside the strip, which
// would otherwise count as a place to drag.
bool PaletteListView::pressAt(QPoint at) {
    if (pin_->geometry().contains(pin_->parentWidget()->mapFrom(this, at))) {
        state_.pinned.set(!state_.pinned.get());
        return false;
    }
    if (close_->geometry().contains(close_->parentWidget()->mapFrom(this, at))) {
        if (auto onClose = state_.onClose) onClose();
        return false;
    }
    // The scroll area is tested before the rows: rows scrolled out of sight still have positions
    // under the strips and would be hit there.
    const QPoint inScroll = scroll_->mapFrom(this, at);
    if (scroll_->rect().contains(inScroll)) {
        if (const PaletteItem* item = rows_->itemAt(rows_->mapFrom(this, at)))
            if (options_.pick) options_.pick(*item);
        // A press on a gap or header in the list ends here too, so the list is no place to drag
        // from.
        return false;
    }
    const bool onStrip = strip_->geometry().contains(at) || hintLine_->geometry().contains(at);
    return options_.dragsWindow && onStrip;
}

// Does the same test as pressAt() but passes each hit on, even within one row; the check for
// entering a row in PaletteRows is not involved. The global point goes to the state unchanged.
void PaletteListView::hoverAt(QPoint at, platform::Point global) {
    const QPoint inScroll = scroll_->mapFrom(this, at);
    if (!scroll_->rect().contains(inScroll)) return;
    if (const PaletteItem* item = rows_->itemAt(rows_->mapFrom(this, at))) state_.hover(item->id, global);
}

void PaletteListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(outline(rect()), Theme::ground.now());
}

void PaletteListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the border, so it is fitted to the view by hand and raised above the other
    // children.
    border_->setGeometry(rect());
    border_->raise();
}

} // namespace varnok
