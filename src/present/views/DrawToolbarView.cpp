/*
 * Builds the toolbar out of small self-painted widgets and keeps it in step with a
 * DrawToolbarState. Clicks go to the state's pick and command calls, and nothing here changes the
 * selection directly; the state's notifications come back through the observer. A change to the
 * bar's structure runs rebuild(), which replaces the widgets and ends in refresh(); other changes
 * run refresh() alone, which updates selection, enabling and texts. Theme colours are read while
 * painting, so a change of look needs just a repaint.
 */
#include "present/views/DrawToolbarView.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "present/views/DrawColors.h"
#include "present/views/DrawIcon.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

namespace {

void fillRounded(QPainter& p, const QRectF& r, const QColor& c) {
    QPainterPath path;
    path.addRoundedRect(r, Theme::radius, Theme::radius);
    p.fillPath(path, c);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// --- the buttons ---------------------------------------------------------------------------------

DrawToolbarView::Control::Control(std::string label, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(30, 30);
    // A click on the bar leaves keyboard focus where it was, for instance in a text being typed.
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);   // for the selected trait; a press never toggles it
    setToolTip(qs(label));
    setAccessibleName(qs(label));
    // The action is called unchecked, so it must not be empty: an empty std::function would throw
    // on the click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// selected_ is what the painting reads; the checked state carries the same value to accessibility.
void DrawToolbarView::Control::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    update();
}

void DrawToolbarView::Control::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void DrawToolbarView::Control::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

DrawToolbarView::BarButton::BarButton(std::string icon, std::string label, std::function<void()> action,
                                      QWidget* parent)
    : Control(std::move(label), std::move(action), parent), icon_(std::move(icon)) {}

void DrawToolbarView::BarButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    Control::changeEvent(event);
}

// The accent fill of a selected button wins over the hover fill, and a disabled button shows no
// hover. Opacity is set first so that it covers both fill and icon.
void DrawToolbarView::BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QRectF square(0, 0, 30, 30);
    if (selected())
        fillRounded(p, square, Theme::accent.now());
    else if (hovering() && isEnabled())
        fillRounded(p, square, Theme::hover.now());
    DrawIcon::paint(p, square, icon_, 18, selected() ? Theme::accentInk.now() : Theme::ink.now());
}

DrawToolbarView::ColorDot::ColorDot(std::uint32_t color, std::string label, std::function<void()> action,
                                    QWidget* parent)
    : Control(std::move(label), std::move(action), parent), color_(color) {}

void DrawToolbarView::ColorDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovering()) fillRounded(p, QRectF(0, 0, 30, 30), Theme::hover.now());
    const QPointF c(15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(DrawColors::rgb(color_));
    p.drawEllipse(c, 9, 9);
    // Rings drawn inside their circles, as a stroke of width w sits w/2 in from the edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::line.now(), 1));
    // A pen 1 wide at radius 8.5 covers 8 to 9, ending flush with the dot's edge.
    p.drawEllipse(c, 8.5, 8.5);
    if (selected()) {
        p.setPen(QPen(Theme::accent.now(), 2));
        // A pen 2 wide at radius 12 covers 11 to 13: a gap of 2 to the dot, and still inside the
        // 15 available.
        p.drawEllipse(c, 12, 12);
    }
}

// --- Divider and page text -----------------------------------------------------------------------

DrawToolbarView::Divider::Divider(bool vertical, QWidget* parent) : QWidget(parent), vertical_(vertical) {
    // vertical_ is the direction of the bar, so the line itself runs across it. The thickness is
    // 9: a line of 1 with 4 on either side, matching the offset in line().
    if (vertical_)
        setFixedSize(20, 1 + 2 * 4);
    else
        setFixedSize(1 + 2 * 4, 20);
}

QRectF DrawToolbarView::Divider::line() const { return vertical_ ? QRectF(0, 4, 20, 1) : QRectF(4, 0, 1, 20); }

void DrawToolbarView::Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(line(), Theme::line.now());
}

DrawToolbarView::PageText::PageText(QWidget* parent) : QWidget(parent) {
    // Digits of equal width keep the text from shifting as page numbers change.
    setFont(UIType::monoDigits(UIType::note()));
}

void DrawToolbarView::PageText::setText(const std::string& text) {
    text_ = text;
    setAccessibleName(qs(L("ページ %@", text)));
    // The hint depends on the text, so the layout has to be told; the bar then resizes with it.
    updateGeometry();
    update();
}

// Text plus 4, but at least 34: an advance of 25 gives 34, one of 40 gives 44.
QSize DrawToolbarView::PageText::sizeHint() const {
    const int w = fontMetrics().horizontalAdvance(qs(text_)) + 4;
    return {std::max(34, w), 30};
}

void DrawToolbarView::PageText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Theme::ink.now());
    p.drawText(rect(), Qt::AlignCenter, qs(text_));
}

// --- the bar -------------------------------------------------------------------------------------

DrawToolbarView::DrawToolbarView(DrawToolbarState& state, QWidget* parent) : QWidget(parent), state_(state) {
    // The state is held by reference and must outlive the bar. The first rebuild runs before
    // observing starts, so later notifications find the widgets in place.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(qs(L("描くツール")));
    rebuild();
    stateSub_ = state_.observe([this](DrawToolbarState::Field f) {
        using F = DrawToolbarState::Field;
        // These four decide which widgets exist, their labels or their direction, which refresh()
        // doesn't redo.
        if (f == F::colors || f == F::keys || f == F::isBoard || f == F::vertical)
            rebuild();
        else
            refresh();
    });
    // Repainting the bar also repaints the buttons lying on it, so they need no subscription of
    // their own.
    lookSub_ = Theme::onChange([this] { update(); });
}

// Finds a button by icon name, or null when this bar has none, as with the chevrons on the
// overlay.
DrawToolbarView::BarButton* DrawToolbarView::button(const std::string& icon) const {
    for (auto* b : buttons_)
        if (b->icon() == icon) return b;
    return nullptr;
}

// Widgets go first, then the lists that pointed at them, then the old layout: Qt refuses a second
// layout while the first is still installed.
void DrawToolbarView::rebuild() {
    for (QWidget* w : items_) delete w;
    items_.clear();
    buttons_.clear();
    dots_.clear();
    dividers_.clear();
    pageText_ = nullptr;
    delete layout_;

    const bool vertical = state_.vertical();
    layout_ = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout_->setSpacing(spacing);
    layout_->setContentsMargins(padding, padding, padding, padding);
    // Ties the bar's size to its content, so it grows or shrinks when widgets or the page text
    // change.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    const Qt::Alignment across = vertical ? Qt::AlignHCenter : Qt::AlignVCenter;

    auto add = [&](QWidget* w) {
        items_.push_back(w);
        layout_->addWidget(w, 0, across);
    };
    auto bar = [&](const std::string& icon, const std::string& label, std::function<void()> action) {
        auto* b = new BarButton(icon, label, std::move(action), this);
        buttons_.push_back(b);
        add(b);
        return b;
    };
    auto divider = [&] {
        auto* d = new Divider(vertical, this);
        dividers_.push_back(d);
        add(d);
    };

    DrawToolbarState* s = &state_;
    // Tools must be added first and in this order, because refresh() matches buttons_ to the tools
    // by position. The actions capture the state pointer and the tool by value, as the loop
    // variable is gone by the time of a click.
    for (DrawTool t : allCases<DrawTool>())
        bar(std::string(icon(t)), label(t) + "（" + state_.letter(t) + "）", [s, t] { s->pickTool(t); });
    divider();
    const auto& colors = state_.colors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // People see numbers from 1, the state counts from 0: the dot labelled 1 picks index 0.
        const std::string n = std::to_string(i + 1);
        const auto index = static_cast<std::int64_t>(i);
        auto* dot = new ColorDot(colors[i], L("色 %@（%@）", n, n), [s, index] { s->pickColor(index); }, this);
        dots_.push_back(dot);
        add(dot);
    }
    divider();
    if (state_.isBoard()) {
        bar("chevron_left", L("前のページ（←）"), [s] { s->prevPage(); });
        pageText_ = new PageText(this);
        add(pageText_);
        bar("chevron_right", L("次のページ（→）"), [s] { s->nextPage(); });
        bar("add", L("ページを追加"), [s] { s->addPage(); });
        bar("download", L("このページを画像に書き出す（⌘S）"), [s] { s->exportPage(); });
        divider();
    }
    bar("undo", L("元に戻す（⌘Z）"), [s] { s->undo(); });
    bar("delete", L("全部消す（delete）"), [s] { s->clear(); });
    bar("close", state_.finishLabel(), [s] { s->finish(); });
    // New widgets start unselected and enabled, so the state has to be applied to them once.
    refresh();
}

void DrawToolbarView::refresh() {
    const auto tools = allCases<DrawTool>();
    // Covers just the leading tool buttons; undo, delete and the rest further on are not marked as
    // selected.
    for (std::size_t i = 0; i < tools.size() && i < buttons_.size(); ++i) buttons_[i]->setSelected(state_.tool() == tools[i]);
    for (std::size_t i = 0; i < dots_.size(); ++i)
        dots_[i]->setSelected(static_cast<std::int64_t>(i) == state_.colorIndex());
    if (auto* b = button("undo")) b->setEnabled(state_.canUndo());
    if (auto* b = button("delete")) b->setEnabled(state_.hasStrokes());
    if (auto* b = button("chevron_left")) b->setEnabled(state_.canPrev());
    if (auto* b = button("chevron_right")) b->setEnabled(state_.canNext());
    // The label was set when the button was built, but a change of it arrives here without a
    // rebuild, so both texts are renewed.
    if (auto* b = button("close")) {
        b->setToolTip(qs(state_.finishLabel()));
        b->setAccessibleName(qs(state_.finishLabel()));
    }
    if (pageText_) pageText_->setText(state_.pageText());
}

void DrawToolbarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), Theme::ground.now());
    // Frameless windows get no shadow from the desktop: a hairline keeps the bar apart from a
    // board of its own colour.
    p.setPen(QPen(Theme::line.now(), 1));
    p.setBrush(Qt::NoBrush);
    // The inset of half a point puts the 1 wide pen wholly inside the widget; on the bare edge its
    // outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}

} // namespace varnok
