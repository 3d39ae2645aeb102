/*
 * Lays out the picker's content and turns keys and clicks into changes of the shared
 * ClipboardState. A new query or selection is written to the state, whose observers call refresh,
 * and refresh hands the count, the rows and the preview their new content. ClipboardRows turns
 * positions into entries and back by simple row arithmetic and draws just the rows that need
 * repainting. Picking and closing are left to the two callbacks given by the owner. State and
 * history are held by reference and must outlive the view.
 */
#include "clipboard/views/ClipboardListView.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardRelative.h"
#include "clipboard/ClipboardState.h"
#include "clipboard/views/ClipboardPreview.h"
#include "look/MIcon.h"
#include "look/QtKeys.h"
#include "look/Theme.h"
#include "look/ThemeRule.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"
#include "platform/KeyCodes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace varnok {

namespace {

// The filter field hands the picker's keys over before it edits.
class FilterField : public QLineEdit {
public:
    std::function<bool(const platform::Event&)> keys;
    using QLineEdit::QLineEdit;
protected:
    // A key goes to keys first, and one that is taken there does not reach the line edit. A key
    // that has no platform event, or that is declined, is edited as usual.
    void keyPressEvent(QKeyEvent* event) override {
        if (keys)
            if (auto e = QtKeys::event(*event))
                if (keys(*e)) return;
        QLineEdit::keyPressEvent(event);
    }
};

// Delete and characters are left out on purpose of the routing: in a focused field Qt edits them
// at the cursor, while handleKey works on the end of the query.
bool isListKey(const platform::Event& e) {
    using namespace KeyCode;
    return e.keyCode == downArrow || e.keyCode == upArrow || e.keyCode == returnKey || e.keyCode == escape;
}

} // namespace

// --- rows ---------------------------------------------------------------------------------------

ClipboardRows::ClipboardRows(std::function<TimePoint()> now, QWidget* parent) : QWidget(parent), now_(std::move(now)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The positions in shown must be valid indexes into items, since item() looks them up unchecked.
// That is why both are replaced together.
void ClipboardRows::setRows(std::shared_ptr<const std::vector<ClipItem>> items, std::vector<std::size_t> shown,
                            std::optional<Uuid> current, std::string empty) {
    items_ = std::move(items);
    shown_ = std::move(shown);
    current_ = current;
    empty_ = std::move(empty);
    // Ten rows give 2 * 6 + 30 * 10 = 312; an empty list gives 12 + 44 = 56, room for the line of
    // text.
    const int h = shown_.empty() ? 2 * padding + 44 : 2 * padding + rowHeight * int(shown_.size());
    setFixedHeight(h);
    update();
}

std::optional<QRect> ClipboardRows::rowRect(const Uuid& id) const {
    // Row 2, the third one, starts at y = 6 + 30 * 2 = 66.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (item(i).id == id) return QRect(padding, padding + rowHeight * int(i), width() - 2 * padding, rowHeight);
    return std::nullopt;
}

std::optional<ClipItem> ClipboardRows::itemAt(QPoint at) const {
    const int i = (at.y() - padding) / rowHeight;
    // The test against padding is needed because integer division rounds towards zero: y = 3 gives
    // (3 - 6) / 30 = 0, which would pass for the first row. x is not looked at, so the side
    // margins belong to their row.
    if (at.y() < padding || i < 0 || i >= int(shown_.size())) return std::nullopt;
    return item(std::size_t(i));
}

void ClipboardRows::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painted_ = 0;
    if (shown_.empty()) {
        p.setFont(UIType::note());
        p.setPen(Theme::sub.now());
        p.drawText(QRect(padding + 12, padding + 12, width() - 2 * padding - 24, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(empty_));
        return;
    }
    const QRect dirty = event->rect();
    // A dirty area from y = 66 to 125 gives first = 60 / 30 = 2 and last = 119 / 30 = 3, so two
    // rows are drawn. The bounds keep a dirty area in the padding from reaching outside the list.
    const int first = std::max(0, (dirty.top() - padding) / rowHeight);
    const int last = std::min(int(shown_.size()) - 1, (dirty.bottom() - padding) / rowHeight);
    const TimePoint now = now_ ? now_() : 0;
    // A row's time text changes only with the day it is shown on ("H:mm" today, else the date).
    if (std::string day = formatDate(now, "yyyyMMdd", "en_US_POSIX"); day != timesDay_) {
        timesDay_ = std::move(day);
        times_.clear();
    }
    const QFont titleFont = UIType::body();
    const QFont timeFont = UIType::monoDigits(UIType::font(11));
    for (int i = first; i <= last; ++i) {
        const ClipItem& item = this->item(std::size_t(i));
        const bool on = current_ && item.id == *current_;
        const QRectF row(padding, padding + rowHeight * i, width() - 2 * padding, rowHeight);
        if (on) {
            QPainterPath path;
            path.addRoundedRect(row, Theme::radius, Theme::radius);
            p.fillPath(path, Theme::accent.now());
        }
        const QColor subColor = on ? Theme::accentInk.now() : Theme::sub.now();
        const QRectF inner = row.adjusted(8, 0, -8, 0);
        MIcon::paint(p, QRectF(inner.left(), inner.top(), 16, inner.height()),
                     item.kind == ClipItem::Kind::image ? "image" : "text_snippet", 16, false, 400, subColor);
        // Texts are kept by entry id, so filtering or a new order does not make them again. A new
        // id, or an entry whose time has changed, gets a fresh text.
        auto [kept, fresh] = times_.try_emplace(item.id);
        if (fresh || kept->second.first != item.at)
            kept->second = {item.at, QString::fromStdString(ClipboardRelative::text(item.at, now))};
        const QString& time = kept->second.second;
        p.setFont(timeFont);
        // The time is measured first and the title gets what is left. In a widget 340 wide, inner
        // is 340 - 12 - 16 = 312, so a time 40 wide leaves 312 - 24 - 4 - 40 = 244 for the title.
        const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        p.setPen(subColor);
        p.drawText(QRectF(inner.right() - timeWidth, inner.top(), timeWidth, inner.height()), Qt::AlignVCenter, time);
        p.setFont(titleFont);
        p.setPen(on ? Theme::accentInk.now() : Theme::ink.now());
        const QRectF titleRect(inner.left() + 24, inner.top(), inner.width() - 24 - 4 - timeWidth, inner.height());
        // simplified() turns line breaks and runs of blanks into single spaces, so a copied
        // paragraph stays on one line before it is shortened.
        const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(item.title()).simplified(),
                                                                  Qt::ElideRight, titleRect.width());
        p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        ++painted_;
    }
}

// Qt delivers the first press of a double click here too, so the entry is selected before
// mouseDoubleClickEvent hands it on. itemAt returns a copy, which stays valid if the handler
// replaces the rows.
void ClipboardRows::mousePressEvent(QMouseEvent* event) {
    if (auto item = itemAt(event->position().toPoint()))
        if (onClick) onClick(*item);
}

void ClipboardRows::mouseDoubleClickEvent(QMouseEvent* event) {
    if (auto item = itemAt(event->position().toPoint()))
        if (onDoubleClick) onDoubleClick(*item);
}

// --- the view -----------------------------------------------------------------------------------

ClipboardListView::ClipboardListView(ClipboardState& state, ClipboardHistory& history,
                                     std::function<void(const ClipItem&)> pick, std::function<void()> close,
                                     std::function<TimePoint()> now, QWidget* parent)
    : QWidget(parent), state_(state), history_(history), pick_(std::move(pick)), close_(std::move(close)) {
    setFixedSize(720, 440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    barRow->setSpacing(8);
    auto* icon = new MIcon("content_paste_search", 18, false, 400, bar);
    icon->setColor(Theme::sub.now());
    auto* field = new FilterField(bar);
    // Return and escape can run pick_ or close_ from inside the field's own key event, so the
    // owner must not delete the view before those callbacks return.
    field->keys = [this](const platform::Event& e) {
        if (!isListKey(e)) return false;
        handleKey(e);
        return true;
    };
    field_ = field;
    field_->setFrame(false);
    field_->setFont(UIType::body());
    field_->setPlaceholderText(QString::fromStdString(L("絞り込み")));
    field_->setAccessibleName(QString::fromStdString(L("クリップボードの履歴を絞り込む")));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    // textEdited reports the user's edits but not setText, so the query observer below can write
    // to the field without causing another round.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.query.set(text.toStdString()); });
    count_ = new ThemeLabel("", UIType::monoDigits(UIType::font(11)), Theme::sub, bar);
    barRow->addWidget(icon);
    barRow->addWidget(field_, 1);
    barRow->addWidget(count_);
    column->addWidget(bar);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    auto* body = new QWidget(this);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    scroll_ = plainScrollArea(body);
    scroll_->setFixedWidth(listWidth);
    rows_ = new ClipboardRows(std::move(now));
    // A click just changes the selection; the observer of selected then repaints the rows and
    // fills the preview.
    rows_->onClick = [this](const ClipItem& item) { state_.selected.set(item.id); };
    rows_->onDoubleClick = [this](const ClipItem& item) {
        if (pick_) pick_(item);
    };
    // The rows are made without a parent, and the scroll area takes ownership of them here.
    scroll_->setWidget(rows_);
    // The scroll area fills its widget with the window's ground; the rows lie on the view's surface.
    rows_->setAutoFillBackground(false);
    preview_ = new ClipboardPreview(body);
    bodyRow->addWidget(scroll_);
    bodyRow->addWidget(new ThemeRule(Qt::Vertical, body));
    bodyRow->addWidget(preview_, 1);
    column->addWidget(body, 1);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    auto* hint = new ThemeLabel(L("return で貼る・⌘C でコピー・esc で閉じる"), UIType::font(11), Theme::sub, this);
    hint->setContentsMargins(12, 6, 12, 6);
    column->addWidget(hint);

    watches_.push_back(state_.query.observe([this] {
        // The comparison matters while typing: setText puts the cursor at the end, so writing back
        // the same text would throw it out of the middle of a word.
        if (field_->text().toStdString() != state_.query.get()) field_->setText(QString::fromStdString(state_.query.get()));
        refresh();
    }));
    watches_.push_back(state_.selected.observe([this] {
        // refresh comes first, because scrollToSelected asks the rows for a rectangle and they
        // must already hold the current list.
        refresh();
        scrollToSelected();
    }));
    watches_.push_back(history_.items.observe([this] { refresh(); }));
    watches_.push_back(Theme::onChange([this, icon] {
        // The icon keeps the colour it was given, so a theme change has to set it again; the rows
        // ask the theme anew while painting.
        icon->setColor(Theme::sub.now());
        refresh();
        update();
    }));
    refresh();
}

ClipboardListView::~ClipboardListView() = default;

// Reads everything anew from the state, so it can be called after whatever change. The positions
// are copied into the rows, while the entries are shared through the pointer.
void ClipboardListView::refresh() {
    const std::vector<std::size_t>& shown = state_.shownAt();
    const std::optional<ClipItem> current = state_.current();
    count_->setText(L("%@件", std::to_string(shown.size())));
    rows_->setRows(state_.items(), shown, current ? std::optional<Uuid>(current->id) : std::nullopt, emptyText());
    preview_->setItem(current, current ? history_.imageURL(*current) : std::nullopt);
}

std::string ClipboardListView::countText() const { return count_->text(); }

std::string ClipboardListView::emptyText() const {
    if (!state_.shownAt().empty()) return {};
    // Tells an empty history from a filter that matches nothing: the first text means nothing has
    // been copied, the second that entries exist but are not shown.
    return history_.items->empty() ? L("まだ何もコピーしていません") : L("当てはまるものはありません");
}

int ClipboardListView::scrolled() const { return scroll_->verticalScrollBar()->value(); }

void ClipboardListView::scrollToSelected() {
    if (!state_.selected.get()) return;
    // The margin of half a row, 15, around the row's middle brings the whole row into view. A
    // selected entry that the filter hides has no rectangle, and the list stays where it is.
    if (auto r = rows_->rowRect(*state_.selected.get())) scroll_->ensureVisible(r->center().x(), r->center().y(), 0, r->height() / 2);
}

// Reached from the filter field for the list keys and from the panel's keyToContent for what it
// passes on. Events other than a key press are ignored.
void ClipboardListView::handleKey(const platform::Event& e) {
    if (e.type != platform::EventType::keyDown) return;
    using namespace KeyCode;
    const std::uint64_t held = e.flags & (platform::EventFlags::command | platform::EventFlags::control |
                                          platform::EventFlags::option);
    switch (e.keyCode) {
    case downArrow: state_.move(1); return;
    case upArrow: state_.move(-1); return;
    case returnKey:
        if (auto item = state_.current())
            if (pick_) pick_(*item);
        return;
    case escape:
        if (close_) close_();
        return;
    case deleteKey: {
        std::string q = state_.query.get();
        // Removes a whole visible character, so a letter with a combining accent goes in one step.
        // "ab" counts 2 and keeps 1, leaving "a"; an empty query is left alone.
        const std::size_t n = graphemeCount(q);
        if (n) state_.query.set(graphemePrefix(q, n - 1));
        return;
    }
    default: break;
    }
    // The simulated desktop's typing: what the key types goes to the filter.
    if (!held && !e.characters.empty() && static_cast<unsigned char>(e.characters[0]) >= 0x20)
        state_.query.set(state_.query.get() + (e.unicodeText.empty() ? e.characters : e.unicodeText));
}

// rows_ is as tall as its whole list, so a point over the hint or the bar can still fall on a row
// that is scrolled out of sight. The second test limits clicks to the part the scroll area shows.
void ClipboardListView::clickAt(QPoint at, bool twice) {
    const QPoint inRows = rows_->mapFrom(this, at);
    if (!rows_->rect().contains(inRows) || !scroll_->geometry().contains(scroll_->parentWidget()->mapFrom(this, at)))
        return;
    if (auto item = rows_->itemAt(inRows)) {
        // A double click without a pick callback falls through to selecting the entry.
        if (twice && pick_) pick_(*item);
        else state_.selected.set(item->id);
    }
}

void ClipboardListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    p.fillPath(path, Theme::surface.now());
}

void ClipboardListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The field takes the focus as the view appears, so typing filters at once without a click.
    field_->setFocus();
}

} // namespace varnok
