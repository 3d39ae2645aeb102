/*
 * Lays out a four-column grid of tool buttons over a hint line and turns one key-down into a
 * tool's new letter. A click goes to start, which records the tool in listening_, takes the claim
 * and adds the monitor; keyDown then either leaves the editor listening with a refusal in hint_,
 * or writes the settings and goes through stop. The buttons hold no letter of their own: they ask
 * faceText while painting, so refresh only has to repaint them. Listening ends in stop alone,
 * which checks each piece of state before undoing it and so may be called at any time.
 */
#include "present/views/ToolKeyEditor.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"
#include "present/views/DrawSession.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace varnok {

namespace {

// Shift is left out on purpose of the check in keyDown: ⇧ with a letter key passes and assigns the
// same letter as the key alone.
constexpr std::uint64_t kCommandKeys =
    platform::EventFlags::control | platform::EventFlags::option | platform::EventFlags::command;

// A tool's button: its name on the left, its letter (or the prompt) on the right.
class ToolButton final : public QAbstractButton {
public:
    ToolButton(const ToolKeyEditor& editor, DrawTool tool, QWidget* parent)
        : QAbstractButton(parent), editor_(editor), tool_(tool) {
        // Has Qt repaint on mouse enter and leave; paintEvent picks the fill from underMouse and
        // would otherwise show a stale one.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        setText(QString::fromStdString(label(tool)));
        setToolTip(QString::fromStdString(L("%@のキーを変える", label(tool))));
        setAccessibleName(toolTip());
    }
    // The width is the name, a gap of 4, 40 for the right-hand text and the padding on both sides,
    // but at least 120. A name 50 wide with a padding of 10 needs 114 and gets 120.
    QSize sizeHint() const override {
        const ActionButtonStyle style{ActionKind::raisedSmall};
        const double w = QFontMetricsF(UIType::note()).horizontalAdvance(text()) + 4 + 40 + 2 * style.sidePadding();
        return {int(std::ceil(std::max(120.0, w))), int(style.height())};
    }
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ActionButtonStyle style{ActionKind::raisedSmall};
        const Look look = Theme::look();
        // An empty listening_ equals no tool, so at most one button draws the outline and the
        // prompt.
        const bool listening = editor_.listening() == tool_;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        // The style may give no fill for a state; the background is then left unpainted.
        if (auto fill = underMouse() && isEnabled() ? style.hoverFill(look) : style.restFill(look)) p.fillPath(shape, *fill);
        if (listening) {
            p.setPen(QPen(Theme::accent.now(), 1.5));
            p.drawPath(shape);
        }
        const QRectF inner = QRectF(rect()).adjusted(style.sidePadding(), 0, -style.sidePadding(), 0);
        // The letter or the prompt keeps its room; the tool's name gives way in a narrow column.
        const QString right = QString::fromStdString(editor_.faceText(tool_));
        // The prompt and the letter use different fonts, so the width has to be measured in the
        // one that draws.
        const QFont rightFont = listening ? UIType::note() : UIType::key();
        const double rightWidth = QFontMetricsF(rightFont).horizontalAdvance(right);
        p.setFont(rightFont);
        p.setPen((listening ? Theme::accent : Theme::ink).now());
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, right);
        p.setFont(UIType::note());
        p.setPen(Theme::sub.now());
        // With 100 inside the padding and a right-hand text 30 wide, the name gets 66; the lower
        // bound of 0 keeps a very narrow button from passing a negative width.
        const int room = int(std::max(0.0, inner.width() - rightWidth - 4));
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(UIType::note()).elidedText(text(), Qt::ElideRight, room));
    }

private:
    const ToolKeyEditor& editor_;
    DrawTool tool_;
};

} // namespace

ToolKeyEditor::ToolKeyEditor(Published<PresentSettings>& settings, RecordingClaims& claims, platform::EventTaps* taps,
                             QWidget* parent)
    : QWidget(parent), settings_(settings), claims_(claims), taps_(taps) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int i = 0;
    // buttons_ is filled in the order of EnumCases, which toolButton relies on to find a button by
    // index.
    for (const auto& [tool, name] : EnumCases<DrawTool>::cases) {
        auto* b = new ToolButton(*this, tool, this);
        b->setObjectName(QString::fromStdString(std::string(name)));
        connect(b, &QAbstractButton::clicked, this, [this, t = tool] { click(t); });
        // Fills row by row: index 5 lands in row 1, column 1.
        grid->addWidget(b, i / 4, i % 4);
        buttons_.push_back(b);
        ++i;
    }
    for (int c = 0; c < 4; ++c) {
        grid->setColumnMinimumWidth(c, 120);
        grid->setColumnStretch(c, 1);
    }
    v->addLayout(grid);

    auto* line = new QWidget(this);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    hintLabel_ = new ThemeLabel("", UIType::note(), Theme::sub, line);
    hintLabel_->setObjectName("hint");
    hintLabel_->setWordWrap(true);
    h->addWidget(hintLabel_, 1);
    reset_ = new ActionButton(L("元に戻す"), ActionKind::ghost, [this] { reset(); }, line);
    reset_->setObjectName("reset");
    h->addWidget(reset_, 0, Qt::AlignTop);
    v->addWidget(line);

    watch_ = settings_.observe([this] { refresh(); });
    // The hint label starts empty and the reset button's visibility is undecided until a first
    // refresh.
    refresh();
}

ToolKeyEditor::~ToolKeyEditor() {
    // The subscription goes first, so no settings change calls back during teardown. stop may
    // still refresh, which works because the child widgets live until QWidget's destructor; the
    // settings, claims and taps must outlive the editor.
    watch_ = {};
    stop();
}

std::string ToolKeyEditor::hintText() const {
    return hint_.value_or(L("押してから A〜Z のどれかを押すと変わります（esc でやめる）。ほかの道具と重なったら入れ替えます"));
}

std::string ToolKeyEditor::faceText(DrawTool tool) const {
    if (listening_ == tool) return L("キーを押す");
    return settings_.get().draw.key(tool);
}

// Gives null for a tool that is not in EnumCases.
QAbstractButton* ToolKeyEditor::toolButton(DrawTool tool) const {
    for (std::size_t i = 0; i < EnumCases<DrawTool>::cases.size(); ++i)
        if (EnumCases<DrawTool>::cases[i].first == tool) return buttons_[i];
    return nullptr;
}

// isVisibleTo ignores whether the editor itself is on screen, so the answer is right before the
// window is shown too.
QAbstractButton* ToolKeyEditor::resetButton() const { return reset_->isVisibleTo(this) ? reset_ : nullptr; }

// Any set hint_ is drawn in the warning colour, the message after a swap included. The reset
// button shows only while toolKeys has entries.
void ToolKeyEditor::refresh() {
    hintLabel_->setText(hintText());
    hintLabel_->setColor(hint_ ? Theme::warn : Theme::sub);
    reset_->setVisible(!settings_.get().draw.toolKeys.empty());
    for (QAbstractButton* b : buttons_) b->update();
}

// A second click on the listening tool cancels; a click on another tool moves the listening there.
void ToolKeyEditor::click(DrawTool tool) {
    if (listening_ == tool) stop();
    else start(tool);
}

void ToolKeyEditor::start(DrawTool tool) {
    // Gives back the previous monitor and claim first, so switching from one tool to another never
    // leaves two of them held.
    stop();
    hint_.reset();
    listening_ = tool;
    // Taking the claim stops every other control that listens and holds the program's keys back.
    claim_ = claims_.claim([this] { stop(); });
    // Without taps the editor still enters the listening state, but then keys arrive only through
    // direct calls of keyDown.
    if (taps_)
        monitor_ = taps_->addLocalMonitor(platform::eventMaskBit(platform::EventType::keyDown), [this](platform::Event& e) {
            keyDown(e);
            return false;
        });
    refresh();
}

void ToolKeyEditor::stop() {
    if (monitor_ && taps_) taps_->removeLocalMonitor(*monitor_);
    monitor_.reset();
    // The exchange empties claim_ before release runs, so a nested call of stop finds nothing left
    // to release.
    if (claim_) claims_.release(*std::exchange(claim_, std::nullopt));
    const bool was = listening_.has_value();
    listening_.reset();
    // hint_ is not touched here, so a message set by keyDown outlives the end of listening.
    if (was) refresh();
}

void ToolKeyEditor::keyDown(const platform::Event& e) {
    if (!listening_) return;
    // Tested before the modifiers, so escape cancels even with ⌘ held.
    if (e.keyCode == KeyCode::escape) {
        stop();
        return;
    }
    const std::string refusal = L("A〜Z のキーを、修飾キーなしで押してください");
    // A refused key only sets the hint; the claim and monitor stay, and the user can try again at
    // once.
    if (e.flags & kCommandKeys) {
        hint_ = refusal;
        refresh();
        return;
    }
    std::optional<std::string> letter;
    for (const auto& [l, code] : DrawSession::letterCodes())
        if (code == e.keyCode) letter = l;
    if (!letter) {
        hint_ = refusal;
        refresh();
        return;
    }
    const DrawTool tool = *listening_;
    const auto assigned = PresentSettings::Draw::assigning(*letter, tool, settings_.get().draw.toolKeys);
    // Both sides of a swap go into one copy and out with a single set, so observers never see two
    // tools with the same letter in between.
    PresentSettings copy = settings_.get();
    copy.draw.toolKeys = assigned.keys;
    settings_.set(copy);
    if (assigned.swapped) {
        const std::string other = label(*assigned.swapped);
        // The last value is read from copy, which already holds the new keys, so it names the
        // letter the other tool has after the swap.
        hint_ = L("%@と入れ替えました（%@は %@）", other, other, copy.draw.key(*assigned.swapped));
    } else {
        hint_.reset();
    }
    stop();
    refresh();
}

void ToolKeyEditor::reset() {
    stop();
    // Cleared before the set, so a refresh that the settings trigger does not show the old message
    // again.
    hint_.reset();
    PresentSettings copy = settings_.get();
    copy.draw.toolKeys.clear();
    settings_.set(copy);
    refresh();
}

void ToolKeyEditor::hideEvent(QHideEvent* event) {
    // A hidden editor that went on listening would keep the claim and swallow keys with nothing on
    // screen to explain it.
    stop();
    QWidget::hideEvent(event);
}

} // namespace varnok
