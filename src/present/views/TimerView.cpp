/*
 * Draws the break timer and turns clicks into its two actions, fold and stop. The view observes
 * the timer's model and rebuilds its texts, inks and buttons in refresh whenever a field changes;
 * it holds no timer state of its own. The panel is the frameless window around it, registered with
 * the program's own windows, from which it receives mouse events in global points and works out
 * which button or backdrop they meant. Actions go back to the timer, whose change to the model
 * then comes round to refresh.
 */
#include "present/views/TimerView.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/DiscardLater.h"
#include "look/MaterialSymbols.h"
#include "look/Overlays.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "present/TimerText.h"
#include "present/views/DrawColors.h"
#include "platform/qt/QtHost.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

namespace {

constexpr double kGlyph = 18;
constexpr double kGap = 6;

QString glyphOf(char32_t code) { return QString::fromUcs4(&code, 1); }

// Both roles are set so the ink holds whichever one a widget paints with. The opacity getters of
// the view read WindowText back.
void setInk(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

QFont pixelFont(double px, QFont::Weight weight) {
    QFont f = UIType::font(px, weight);
    // Qt refuses a pixel size of 0 or less, hence the floor of 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return f;
}

} // namespace

void GlyphIcon::paint(QPainter& p, const QRectF& rect, const QString& glyph, double size, const QColor& color) {
    const auto font = MaterialSymbols::font(size, false, 400);
    // Without the icon font nothing is drawn; the buttons then also leave out the space for the
    // glyph.
    if (!font) return;
    p.save();
    p.setFont(*font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, glyph);
    p.restore();
}

// --- TimerButton -----------------------------------------------------------------------------------

TimerButton::TimerButton(char32_t glyph, const std::string& title, QColor color, std::function<void()> action,
                         QWidget* parent)
    : QAbstractButton(parent), glyph_(glyphOf(glyph)), color_(color) {
    setText(QString::fromStdString(title));
    // Clicking must not take the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(ActionButtonStyle{ActionKind::sub}.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

// Has to agree with paintEvent, which lays out the same parts: the text, the padding on both sides
// and, if the icon font is there, 18 + 6 for glyph and gap.
QSize TimerButton::sizeHint() const {
    const ActionButtonStyle style{ActionKind::sub};
    const QFontMetricsF fm(font());
    const bool glyph = MaterialSymbols::font(kGlyph).has_value();
    const double w = fm.horizontalAdvance(text()) + 2 * style.sidePadding() + (glyph ? kGlyph + kGap : 0);
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(style.height()));
}

void TimerButton::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void TimerButton::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void TimerButton::paintEvent(QPaintEvent*) {
    const ActionButtonStyle style{ActionKind::sub};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isDown() ? 0.75 : 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    // The dark look is fixed here because the panel is dark whatever the program shows.
    const auto fill = hovering_ ? style.hoverFill(Look::dark) : style.restFill(Look::dark);
    if (fill) p.fillPath(shape, *fill);
    const QFontMetricsF fm(font());
    const bool glyph = MaterialSymbols::font(kGlyph).has_value();
    const double textW = fm.horizontalAdvance(text());
    const double total = textW + (glyph ? kGlyph + kGap : 0);
    // Centers glyph and text together, but never starts left of the side padding when the button
    // is narrower than its content.
    double x = std::max(style.sidePadding(), (width() - total) / 2);
    if (glyph) {
        GlyphIcon::paint(p, QRectF(x, (height() - kGlyph) / 2, kGlyph, kGlyph), glyph_, kGlyph, color_);
        x += kGlyph + kGap;
    }
    p.setFont(font());
    p.setPen(color_);
    // The extra 1 leaves room for rounding, so that the last character is not cut.
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- TimerView -------------------------------------------------------------------------------------

TimerView::TimerView(PresentTimer::Model& model, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setAccessibleName(QString::fromStdString(L("休憩タイマー")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    // This stretch and the one at the end share the spare height and keep the content in the
    // middle.
    column->addStretch(1);
    headline_ = new QLabel(this);
    headline_->setAlignment(Qt::AlignCenter);
    // The headline sets its font sizes in HTML spans, so it needs rich text. The message is the
    // user's own wording and stays plain, so that a "<" in it shows as typed.
    headline_->setTextFormat(Qt::RichText);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    row_ = new QWidget(this);
    auto* controls = new QVBoxLayout(row_);
    controls->setContentsMargins(0, 12, 0, 0);
    controls->setSpacing(10);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(12);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Must remain the first item of controls: refresh finds the button row with itemAt(0).
    controls->addLayout(buttonRow);
    hint_ = new QLabel(QString::fromStdString(L("メニューバーの残り時間を押すと戻ります")), row_);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFont(pixelFont(14, QFont::Normal));
    controls->addWidget(hint_);
    column->addWidget(headline_);
    column->addWidget(message_);
    column->addWidget(row_);
    column->addStretch(1);
    // Each field triggers a full refresh, so a start may pass through here several times with only
    // some fields updated. The model must outlive the view, which keeps a reference to it.
    subs_.push_back(model_.phase.observe([this] { refresh(); }));
    subs_.push_back(model_.remaining.observe([this] { refresh(); }));
    subs_.push_back(model_.resume.observe([this] { refresh(); }));
    subs_.push_back(model_.settings.observe([this] { refresh(); }));
    // The observers report changes, so the first fill is made by hand.
    refresh();
}

double TimerView::scale() const {
    const double k = model_.settings->size;
    // Written as a negation so that NaN lands here too. Other sizes are held to 0.3 to 3.0, so 5
    // becomes 3.
    if (!(k >= 0.3)) return 0.3;
    return std::min(k, 3.0);
}

double TimerView::backdropAlpha() const {
    const double a = model_.settings->backdropOpacity;
    // NaN and infinity give a fully transparent backdrop; std::clamp would pass NaN on.
    return std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0;
}

// Safe to call at any time and in any phase: it derives everything from the model. It runs on each
// tick that changes the remaining time, so widgets are reused and only the buttons are ever
// replaced.
void TimerView::refresh() {
    const double k = scale();
    const PresentTimer::Phase phase = model_.phase.get();
    const bool finished = phase == PresentTimer::Phase::finished;
    const QColor ink = DrawColors::rgb(model_.settings->color, 1);
    static_cast<QVBoxLayout*>(layout())->setSpacing(static_cast<int>(std::lround(28 * k)));
    for (QWidget* w : {static_cast<QWidget*>(headline_), static_cast<QWidget*>(message_), static_cast<QWidget*>(hint_)})
        setInk(w, ink);

    if (finished) {
        headline_->setFont(pixelFont(96 * k, QFont::DemiBold));
        headline_->setText(QString::fromStdString(TimerText::finishedText()).toHtmlEscaped());
        headline_->setAccessibleName(QString::fromStdString(TimerText::finishedText()));
    } else {
        headline_->setFont(pixelFont(160 * k, QFont::DemiBold));
        QString html;
        // Units are drawn at 112 against 160 for the numbers. At a scale of 0.5 that makes 56 and
        // 80 pixels.
        for (const TimerText::Part& part : TimerText::parts(model_.remaining.get()))
            html += QString("<span style=\"font-size:%1px\">%2</span>")
                        .arg(std::lround((part.isUnit ? 112 : 160) * k))
                        .arg(QString::fromStdString(part.text).toHtmlEscaped());
        headline_->setText(html);
        headline_->setAccessibleName(QString::fromStdString(L("残り%@", TimerText::string(model_.remaining.get()))));
    }
    message_->setFont(pixelFont(30 * k, QFont::Normal));
    message_->setText(QString::fromStdString(TimerText::message(model_.settings->message, model_.resume.get())));
    QColor messageInk = ink;
    // Made transparent, not hidden, so the label keeps its place in the layout and nothing jumps
    // at the end. The hint below is treated the same way.
    messageInk.setAlphaF(finished ? 0 : 1);
    setInk(message_, messageInk);
    QColor hintInk = ink;
    hintInk.setAlphaF(phase == PresentTimer::Phase::running ? 0.7f : 0.f);
    setInk(hint_, hintInk);

    // The buttons of the phase.
    const bool running = phase == PresentTimer::Phase::running;
    // The titles stand for the set of buttons. As long as they match, the existing buttons stay,
    // so a tick does not pull one away in the middle of a press.
    const std::vector<std::string> want = running ? std::vector<std::string>{L("メニューバーにしまう"), L("止める")}
                                                  : std::vector<std::string>{L("閉じる")};
    std::vector<std::string> have;
    for (TimerButton* b : buttons_) have.push_back(b->title());
    if (have != want) {
        // A button may be the one being clicked: it goes once the click is over.
        for (TimerButton* b : buttons_) {
            discardLater(b, this);
        }
        // Forgotten now although the widgets live a little longer, so buttons() does not hand out
        // discarded ones.
        buttons_.clear();
        auto* rowLayout = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(row_->layout())->itemAt(0)->layout());
        // Only the stretches are left; one on each side keeps the row centered.
        while (rowLayout->count()) delete rowLayout->takeAt(0);
        rowLayout->addStretch(1);
        auto add = [&](char32_t glyph, const std::string& title, QColor color, std::function<void()> action,
                       const std::string& tip) {
            auto* b = new TimerButton(glyph, title, color, std::move(action), row_);
            b->setToolTip(QString::fromStdString(tip));
            b->setAccessibleName(QString::fromStdString(title));
            rowLayout->addWidget(b);
            buttons_.push_back(b);
        };
        // The actions are looked up at the click, and an empty one is simply skipped.
        auto collapse = [this] { if (actions_.collapse) actions_.collapse(); };
        auto stop = [this] { if (actions_.stop) actions_.stop(); };
        if (running) {
            add(0xF507, L("メニューバーにしまう"), ink, collapse, L("大きな表示を消して、メニューバーに残り時間を出します"));
            add(0xEF71, L("止める"), QColor::fromRgbF(1.0f, 0.56f, 0.53f), stop, L("休憩タイマーを止めます"));
        } else {
            // Closing a finished timer is the same stop as ending a running one: it sets the phase
            // to idle and the timer lets go of the panel.
            add(0xE5CD, L("閉じる"), ink, stop, L("休憩タイマーを閉じます"));
        }
        rowLayout->addStretch(1);
    }
    // The backdrop is painted by this widget itself, so a new opacity needs a repaint that the
    // labels would not ask for.
    update();
}

// Built from the model, because the label holds HTML and not the bare text.
QString TimerView::headline() const {
    return model_.phase.get() == PresentTimer::Phase::finished ? QString::fromStdString(TimerText::finishedText())
                                                               : QString::fromStdString(TimerText::string(model_.remaining.get()));
}
QString TimerView::message() const { return message_->text(); }
double TimerView::messageOpacity() const { return message_->palette().color(QPalette::WindowText).alphaF(); }
double TimerView::hintOpacity() const { return hint_->palette().color(QPalette::WindowText).alphaF(); }
std::vector<TimerButton*> TimerView::buttons() const { return buttons_; }

// A click beside the buttons does the mildest thing for the phase: it folds a running timer, which
// goes on counting, and closes a finished one.
void TimerView::backdropClicked() {
    switch (model_.phase.get()) {
    case PresentTimer::Phase::finished:
        if (actions_.stop) actions_.stop();
        break;
    case PresentTimer::Phase::running:
        if (actions_.collapse) actions_.collapse();
        break;
    case PresentTimer::Phase::idle: break;
    }
}

void TimerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source writes the alpha into the window as it is, where the default mode would blend the
    // black onto what is already there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(backdropAlpha())));
}

void TimerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) backdropClicked();
}

// --- TimerPanel ------------------------------------------------------------------------------------

TimerPanel::TimerPanel(PresentTimer::Model& model, platform::OwnWindows* windows, Actions actions)
    : QWidget(nullptr), entry_(windows, platform::OwnWindow{kind, {}, platform::WindowLevel::breakTimer, false, false}) {
    // Together with the flags below, this shows the panel without making it the active window, so
    // the program being presented keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::NoDropShadowWindowHint);
    setFocusPolicy(Qt::NoFocus);
    Overlays::onEveryWorkspace(*this);
    // The dark look whatever the program shows.
    setPalette(Theme::palette(Look::dark));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TimerView(model, std::move(actions), this);
    layout->addWidget(view_);
    // Mouse events arrive from the window registry as well as from Qt, and both ways end in
    // backdropClicked or a button's click.
    entry_.connect([this](const platform::Event& e) { deliverMouse(e); }, {});
}

TimerPanel::~TimerPanel() = default;

void TimerPanel::setFrame(platform::Rect frame) {
    // The registry gets the exact frame, while Qt's geometry takes whole numbers with the fraction
    // dropped.
    entry_.setFrame(frame);
    setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                static_cast<int>(frame.height));
}

void TimerPanel::orderFront() {
    // The registry entry and the Qt window change together here and in orderOut, so that the
    // registry does not list a hidden panel as visible.
    entry_.setVisible(true);
    platform::QtHost::showFullScreenOn(*this, frame());
    platform::QtHost::raise(*this);
}

void TimerPanel::orderOut() {
    entry_.setVisible(false);
    hide();
}

void TimerPanel::deliverMouse(const platform::Event& event) {
    using T = platform::EventType;
    // Rounds down, because a cast alone would turn -0.5 into 0 and count a point just outside the
    // panel as inside. The view fills the panel without margins, so these coordinates serve for it
    // too.
    const QPoint local(static_cast<int>(std::floor(event.location.x - frame().x)),
                       static_cast<int>(std::floor(event.location.y - frame().y)));
    if (event.type == T::leftMouseDown) {
        // childAt may return a label or a plain container, so the search climbs until it meets a
        // button or the view. Whatever is not a button counts as the backdrop.
        QWidget* at = view_->childAt(local);
        while (at && !dynamic_cast<TimerButton*>(at) && at != view_) at = at->parentWidget();
        pressed_ = at && dynamic_cast<TimerButton*>(at) ? at : view_;
        return;
    }
    // A release without a press seen here is ignored.
    if (event.type != T::leftMouseUp || !pressed_) return;
    // Cleared before acting, so one press gives at most one click, and nothing in this method
    // touches pressed_ after an action that may close the panel.
    QWidget* target = std::exchange(pressed_, nullptr);
    QWidget* at = view_->childAt(local);
    while (at && at != target && at != view_) at = at->parentWidget();
    if (target == view_) {
        view_->backdropClicked();
    } else if (at == target) {
        // A button fires only if the release is over the same button, so sliding off it cancels
        // the click.
        static_cast<TimerButton*>(target)->click();
    }
}

} // namespace varnok
