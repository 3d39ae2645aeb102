/*
 * Lets the user move the values of a short list one step at a time in a popup, without ever
 * changing the list itself. A click on a stepper reaches stepUp or stepDown, which checks the new
 * value against its neighbours and the range and hands it to the change callback. The row keeps
 * its old number until the owner answers with setValues, which stores the list and has fill
 * rebuild the rows. The constructor calls fill too, so the popup has its rows before it is first
 * opened.
 */
#include "present/views/CandidateEditor.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/DiscardLater.h"
#include "look/Stepper.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "present/views/PresentPane.h"
#include "present/views/PresentPaneParts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace varnok {

namespace {

// The popup's window: the ground with a hairline edge. A click outside closes it (Qt's popup).
class Popup final : public QWidget {
public:
    explicit Popup(QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
        // Without this the corners outside the rounded path would show as a filled square.
        setAttribute(Qt::WA_TranslucentBackground);
        themed_ = Theme::onChange([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The pen is 1 wide and centred on the path, so the half-unit inset keeps the edge inside
        // the widget: at width 100 the path runs from 0.5 to 99.5 and the line covers 0 to 1 and
        // 99 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, Theme::ground.now());
        p.setPen(QPen(Theme::line.now(), 1));
        p.drawPath(path);
    }

private:
    Subscription themed_;
};

} // namespace

CandidateEditor::CandidateEditor(std::string title, std::vector<double> values, DoubleRange range,
                                 std::vector<double> defaults, std::function<void(std::int64_t, double)> change,
                                 std::function<void()> reset, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), values_(std::move(values)), range_(range),
      defaults_(std::move(defaults)), change_(std::move(change)), reset_(std::move(reset)) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    button_ = new ActionButton(L("候補を変える…"), ActionKind::ghost, [this] { open(); }, this);
    button_->setObjectName("candidates");
    h->addWidget(button_);

    popup_ = new Popup(this);
    auto* v = new QVBoxLayout(popup_);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    // Ties the popup to its layout's size hint, so it can't be resized by hand.
    v->setSizeConstraint(QLayout::SetFixedSize);
    auto* heading = new ThemeLabel(title_, UIType::bodyBold(), Theme::ink, popup_);
    heading->setMinimumWidth(220);
    v->addWidget(heading);
    // The rows get a container of their own, so fill can empty it without touching the heading.
    rows_ = new QWidget(popup_);
    new QVBoxLayout(rows_);
    rows_->layout()->setContentsMargins(0, 0, 0, 0);
    rows_->layout()->setSpacing(10);
    v->addWidget(rows_);
    fill();
}

CandidateEditor::~CandidateEditor() = default;

// Expects an ascending list. With {2, 4, 8} and a range of 1 to 20, candidate 1 may go from 3 to 7
// and candidate 0 from 1 to 3. A single value gets the whole range.
std::pair<double, double> CandidateEditor::bounds(const std::vector<double>& values, std::size_t i, DoubleRange range) {
    const double low = i == 0 ? range.lower : values[i - 1] + 1;
    const double high = i + 1 >= values.size() ? range.upper : values[i + 1] - 1;
    return {low, high};
}

void CandidateEditor::setValues(std::vector<double> values) {
    // An unchanged list keeps its row widgets.
    if (values == values_) return;
    values_ = std::move(values);
    fill();
}

void CandidateEditor::stepUp(std::size_t i) {
    if (i >= values_.size()) return;
    const double next = values_[i] + 1;
    // With {2, 3}, candidate 0 would become 3 but its upper bound is 2, so change_ isn't called.
    if (next <= bounds(values_, i, range_).second && change_) change_(std::int64_t(i), next);
}

void CandidateEditor::stepDown(std::size_t i) {
    if (i >= values_.size()) return;
    const double next = values_[i] - 1;
    if (next >= bounds(values_, i, range_).first && change_) change_(std::int64_t(i), next);
}

void CandidateEditor::open() {
    // The rows may have changed while the popup was hidden, when fill leaves its size alone.
    popup_->adjustSize();
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height() + 4));
    popup_->move(below);
    popup_->show();
}

bool CandidateEditor::isOpen() const { return popup_->isVisible(); }

std::vector<std::string> CandidateEditor::shownValues() const {
    std::vector<std::string> out;
    for (auto* l : rows_->findChildren<ThemeLabel*>("value")) out.push_back(l->text());
    return out;
}

void CandidateEditor::fill() {
    // The old rows go after the event: a stepper may be inside its click.
    for (QWidget* old : rows_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        rows_->layout()->removeWidget(old);
        discardLater(old, this);
    }
    // These pointers belong to the discarded rows and must not outlive them.
    steppers_.clear();
    resetButton_ = nullptr;
    auto* v = static_cast<QVBoxLayout*>(rows_->layout());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        auto* row = new QWidget(rows_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        const std::string number = std::to_string(i + 1);
        auto* n = new ThemeLabel(number, UIType::note(), Theme::sub, row);
        n->setFixedWidth(16);
        n->setAlignment(Qt::AlignCenter);
        h->addWidget(n);
        auto* value = new ThemeLabel(PresentPane::candidateLabel(values_[i]), UIType::monoDigits(UIType::key()), Theme::ink, row);
        value->setObjectName("value");
        value->setFixedWidth(40);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(value);
        // The index is captured by value and stays right because each new list builds new rows.
        auto* stepper = new Stepper([this, i] { stepUp(i); }, [this, i] { stepDown(i); }, L("%@ %@番目", title_, number), row);
        h->addWidget(stepper);
        h->addStretch(1);
        steppers_.push_back(stepper);
        v->addWidget(row);
    }
    if (offersReset()) {
        auto* reset = new ActionButton(L("元に戻す"), ActionKind::ghost, [this] {
            if (reset_) reset_();
        }, rows_);
        reset->setObjectName("reset");
        resetButton_ = reset;
        v->addWidget(reset, 0, Qt::AlignLeft);
    }
    if (popup_->isVisible()) popup_->adjustSize();
}

} // namespace varnok
