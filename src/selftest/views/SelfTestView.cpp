/*
 * Draws the self-test's window from a SelfTestState and reports what the user does in it. The view
 * subscribes to the state: new results become rows at the end of a scrolling list, and a refresh
 * recomputes the texts, counters and bar in whole. A theme change rebuilds the style sheets and
 * ends in the same refresh. Nothing here writes to the state; the way back is through callbacks
 * for abort, clicks and scrolling.
 */
#include "selftest/views/SelfTestView.h"

#include "base/L10n.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace varnok {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The form #aarrggbb keeps the alpha of a translucent theme color, which the default name would
// drop.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// A label whose width only grows, so that the numbers after it never jump as their digits change.
class SteadyLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Measures the text with every digit taken as 8, so "1 / 250" reserves the width of "8 / 888".
    // The minimum width is only ever raised, and a shorter text later leaves it as it is.
    void setSteadyText(const QString& text) {
        setText(text);
        QString widest = text;
        for (QChar& c : widest)
            if (c.isDigit()) c = QChar('8');
        setMinimumWidth(std::max(minimumWidth(), fontMetrics().horizontalAdvance(widest) + 1));
    }
};

// The 「中断」 button: an icon and the word in a soft red pill; the whole of it takes the click.
class AbortButton : public QFrame {
public:
    AbortButton(std::function<void()> action, QWidget* parent) : QFrame(parent), action_(std::move(action)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        icon_ = new MIcon("stop_circle", 18, false, 400, this);
        label_ = new QLabel(q(L("中断")), this);
        label_->setFont(UIType::body());
        row->addWidget(icon_);
        row->addWidget(label_);
        setObjectName("abortButton");
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setToolTip(q(L("今のテストのあとで止めて、ウインドウを閉じます")));
        restyle();
    }
    void restyle() {
        icon_->setColor(QColor(Theme::stop));
        label_->setStyleSheet("color: " + css(Theme::stop) + ";");
        setStyleSheet("#abortButton { background: " + css(Theme::stopSoft) + "; border-radius: " +
                      QString::number(Theme::radius) + "px; }");
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position test lets the user cancel by dragging off.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && action_) action_();
    }

private:
    std::function<void()> action_;
    MIcon* icon_;
    QLabel* label_;
};

QWidget* resultRow(const SelfTestState::Item& item, QWidget* parent) {
    auto* row = new QFrame(parent);
    row->setObjectName("resultRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    h->setSpacing(8);
    // applies is asked before ok: a check that does not apply gets the neutral mark whatever its
    // result.
    auto* icon = new MIcon(!item.applies ? "do_not_disturb_on" : item.ok ? "check_circle" : "error", 16, true, 400, row);
    icon->setColor(!item.applies ? QColor(Theme::sub) : item.ok ? QColor(Theme::good) : QColor(Theme::stop));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(q(item.title), row);
    title->setFont(UIType::body());
    title->setWordWrap(true);
    // Left to guess the format, QLabel could read a title with angle brackets as rich text.
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    if (item.detail) {
        auto* detail = new QLabel(q(*item.detail), row);
        detail->setFont(UIType::note());
        detail->setWordWrap(true);
        detail->setTextFormat(Qt::PlainText);
        detail->setStyleSheet("color: " + css(Theme::stop) + ";");
        texts->addWidget(detail);
    }
    h->addLayout(texts, 1);
    if (!item.ok) row->setStyleSheet("#resultRow { background: " + css(Theme::stopSoft) + "; }");
    return row;
}

} // namespace

// The state is kept by reference and must outlive the view. The child widgets are made before the
// first subscription, since refresh and restyle use them without a null check.
SelfTestView::SelfTestView(SelfTestState& state, std::function<void()> abort, QWidget* parent)
    : QWidget(parent), state_(state), abort_(std::move(abort)) {
    setObjectName("selfTestView");
    // A QWidget subclass does not paint a style sheet's background by itself unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(720, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setFont(UIType::title());
    top->addWidget(title_, 0, Qt::AlignBottom);
    top->addStretch(1);
    abortButton_ = new AbortButton([this] { if (abort_) abort_(); }, this);
    top->addWidget(abortButton_, 0, Qt::AlignBottom);
    header->addLayout(top);
    description_ = new QLabel(this);
    description_->setFont(UIType::body());
    description_->setWordWrap(true);
    header->addWidget(description_);
    v->addLayout(header);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(8);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    progress->addWidget(bar_);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(16);
    progress_ = new SteadyLabel(this);
    progress_->setFont(UIType::bodyBold());
    counters->addWidget(progress_);
    // Fills the two member pointers passed by reference. The count must be a SteadyLabel, because
    // refresh casts it back to one.
    auto pairOf = [this, counters](MIcon*& icon, QLabel*& count, const char* name) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        icon = new MIcon(name, 16, true, 400, this);
        count = new SteadyLabel(this);
        count->setFont(UIType::body());
        h->addWidget(icon);
        h->addWidget(count);
        counters->addLayout(h);
    };
    pairOf(okIcon_, okCount_, "check_circle");
    pairOf(ngIcon_, ngCount_, "error");
    counters->addStretch(1);
    progress->addLayout(counters);
    currentBox_ = new QFrame(this);
    currentBox_->setObjectName("currentBox");
    auto* cur = new QHBoxLayout(currentBox_);
    cur->setContentsMargins(12, 8, 12, 8);
    cur->setSpacing(6);
    currentIcon_ = new MIcon("keyboard", 16, false, 400, currentBox_);
    current_ = new QLabel(currentBox_);
    current_->setFont(UIType::body());
    current_->setTextFormat(Qt::PlainText);
    cur->addWidget(currentIcon_);
    cur->addWidget(current_, 1);
    progress->addWidget(currentBox_);
    v->addLayout(progress);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("results");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the rows' width constant, so wrapped titles do not break
    // anew once the list overflows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_ = new QWidget(scroll_);
    list_->setObjectName("resultList");
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // This stretch stays the last item and takes up the free height, so that a few rows sit
    // together at the top.
    rows_->addStretch(1);
    scroll_->setWidget(list_);
    v->addWidget(scroll_, 1);
    // The range grows only once the layout has given the new rows their height, a turn or more
    // after they came: the bottom follows it, so the newest result stays in view.
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, scroll_,
                     [bar = scroll_->verticalScrollBar()](int, int max) { bar->setValue(max); });

    watches_.push_back(state_.items.observe([this] {
        appendNew();
        refresh();
    }));
    for (auto* cell : {&state_.step, &state_.round})
        watches_.push_back(cell->observe([this] { refresh(); }));
    watches_.push_back(state_.current.observe([this] { refresh(); }));
    watches_.push_back(state_.finished.observe([this] { refresh(); }));
    watches_.push_back(Theme::onChange([this] { restyle(); }));
    // The state may already hold results, as the snapshot samples do, so the first drawing does
    // not wait for a change.
    restyle();
    appendNew();
    refresh();
}

// shown_ is the number of items that already have a row: with 2 shown and 5 items, items 2, 3 and
// 4 are added. Existing rows are not rebuilt, so this relies on the list growing only at its end.
void SelfTestView::appendNew() {
    const auto& items = *state_.items;
    if (static_cast<int>(items.size()) <= shown_) return;
    // The layout's count includes the stretch: with three rows it is 4, and the new row goes in at
    // 3, just before the stretch.
    for (std::size_t i = static_cast<std::size_t>(shown_); i < items.size(); ++i)
        rows_->insertWidget(rows_->count() - 1, resultRow(items[i], list_));
    shown_ = static_cast<int>(items.size());
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
}

void SelfTestView::refresh() {
    const bool finished = *state_.finished;
    title_->setText(q(finished ? L("自己テストが終わりました") : L("キーの割り当てを確認しています")));
    abortButton_->setVisible(!finished);
    description_->setText(
        q(finished ? L("まもなく閉じます。")
                   : L("キーとクリックを自動で送っています。2周目と3周目は、メモリが増え続けないかを見るためのくり返しです。"
                       "終わるまで、キーボードとマウスに触らないでください。触ってしまうときは、先に「中断」を押してください。")));
    const int passed = state_.passed();
    const int failed = state_.failed();
    const int step = *state_.step;
    if (state_.filtered && !finished) {
        // A range from 0 to 0 makes Qt's bar show activity instead of a share.
        bar_->setRange(0, 0);
    } else {
        // Steps beyond the plan widen the range and not the value: with 10 planned and 12 done,
        // the bar shows 10 of 12. The range ends at 1 or more, because 0 to 0 would bring up the
        // busy display.
        const int total = std::max(state_.totalSteps(), step);
        bar_->setRange(0, total < 2 ? 1 : total);
        bar_->setValue(std::min(step, state_.totalSteps()));
    }
    const QColor tint = failed > 0 ? QColor(Theme::stop) : QColor(Theme::accent);
    bar_->setStyleSheet("QProgressBar { background: " + css(Theme::surface) + "; border: none; border-radius: 3px; }"
                        "QProgressBar::chunk { background: " + css(tint) + "; border-radius: 3px; }");
    std::string label;
    // Finished is asked first, so a filtered run also ends with just its number of rounds. While
    // running, a filtered one counts its items without a total.
    if (finished) label = L("%@周 すべて", std::to_string(state_.rounds));
    else if (state_.filtered)
        label = L("%@周目（全%@周）　%@ 件目（分野を絞っています）", std::to_string(*state_.round),
                  std::to_string(state_.rounds), std::to_string(state_.stepInRound()));
    else
        label = L("%@周目（全%@周）　%@ / %@", std::to_string(*state_.round), std::to_string(state_.rounds),
                  std::to_string(state_.stepInRound()), std::to_string(SelfTestState::total));
    // These casts hold only because the constructor makes all three labels as SteadyLabel.
    static_cast<SteadyLabel*>(progress_)->setSteadyText(q(label));
    static_cast<SteadyLabel*>(okCount_)->setSteadyText(q(L("OK %@", std::to_string(passed))));
    static_cast<SteadyLabel*>(ngCount_)->setSteadyText(q(L("NG %@", std::to_string(failed))));
    ngIcon_->setColor(failed > 0 ? QColor(Theme::stop) : QColor(Theme::sub));
    if (const auto& c = *state_.current) current_->setText(q(*c));
    else current_->setText(q(finished ? L("すべて終わりました") : L("準備しています…")));
}

// The sheets hold theme colors as fixed text, so they are written anew here. refresh comes last
// because the bar and the failure icon take their color from the results as well as the theme.
void SelfTestView::restyle() {
    setStyleSheet("#selfTestView { background: " + css(Theme::ground) + "; } QLabel { color: " + css(Theme::ink) + "; }");
    description_->setStyleSheet("color: " + css(Theme::sub) + ";");
    okIcon_->setColor(QColor(Theme::good));
    currentIcon_->setColor(QColor(Theme::accent));
    currentBox_->setStyleSheet("#currentBox { background: " + css(Theme::accentSoft) + "; border-radius: " +
                               QString::number(Theme::radius) + "px; }");
    scroll_->setStyleSheet("#results, #resultList { background: " + css(Theme::surface) + "; border-radius: " +
                           QString::number(Theme::radius) + "px; }");
    static_cast<AbortButton*>(abortButton_)->restyle();
    refresh();
}

// These flags give a title bar without the usual buttons, so the abort button is the visible way
// out. abort is copied for closeEvent before the body moves it into the view.
SelfTestWindow::SelfTestWindow(SelfTestState& state, std::function<void()> abort)
    : QuietFocusWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), abort_(abort) {
    setWindowTitle(q(L("Varnok 自己テスト")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SelfTestView(state, std::move(abort), this);
    layout->addWidget(view_);
    setFixedSize(720, 560);
    // The filter sits on the application because presses land on the innermost child widget. It
    // sees other windows' events too, hence the tests in eventFilter.
    qApp->installEventFilter(this);
}

SelfTestWindow::~SelfTestWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

// Only listens: each path returns false, so the event goes on to its receiver.
bool SelfTestWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window's own QWindow has each wheel event once, before the widgets pass it up.
    if (event->type() == QEvent::Wheel && onScroll && watched == windowHandle()) {
        // Qt counts 120 units for a usual wheel notch: one notch up gives 1.0, two down give -2.0,
        // and a fine step of 30 gives 0.25.
        onScroll(static_cast<const QWheelEvent*>(event)->angleDelta().y() / 120.0);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || !onClick || !watched->isWidgetType()) return false;
    const auto* press = static_cast<const QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton || static_cast<QWidget*>(watched)->window() != this) return false;
    // A press that a child ignores is handed to its parent and passes this filter again with the
    // same time stamp, so only the first is counted. A stamp of 0 tells nothing and is not
    // compared.
    if (press->timestamp() != 0 && press->timestamp() == lastPress_) return false;
    lastPress_ = press->timestamp();
    onClick();
    return false;
}

void SelfTestWindow::closeEvent(QCloseEvent* event) {
    // A close that comes from outside, such as the window manager's, aborts the test just as the
    // button does.
    if (abort_) abort_();
    event->accept();
}

} // namespace varnok
