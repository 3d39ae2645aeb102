/*
 * Draws the chooser for a combination of held modifiers: tick boxes edit single bits of the mask,
 * and a flow of buttons jumps to a combination that has assignments. Both ways write the binding
 * and then call refresh(), which reads it back and sets ticks, title, count and buttons from it,
 * so the picker keeps no selection of its own. The counts are held by value and replaced through
 * setCounts(). The constructor must have built the child widgets before its closing refresh(),
 * which uses them all.
 */
#include "look/ModifierComboPicker.h"

#include "base/L10n.h"
#include "look/FlowLayout.h"
#include "look/MIcon.h"
#include "look/ModifierCombos.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

// From left to right a button holds lead, radio mark, gap, plate (the label with a pad on both
// sides), gap, count and trail. sizeHint() and paintEvent() each add these up themselves, so a new
// part must go into both. A label 20 wide and a count 25 wide give 10 + 16 + 7 + 34 + 7 + 25 + 12
// = 111.
constexpr double kLead = 10, kTrail = 12, kGap = 7, kPlatePad = 7, kPlateH = 22, kRadioSize = 16;

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// --- the button of one used combination ------------------------------------------------------------

ModifierComboPicker::ComboButton::ComboButton(std::string label, int count, bool selected,
                                              std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      label_(std::move(label)),
      countText_(L("%@件", std::to_string(count))),
      count_(count),
      selected_(selected),
      action_(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(q(L("%@ の割り当て %@件を出す", label_, std::to_string(count_))));
    setAccessibleName(q(L("%@、%@件", label_, std::to_string(count_))));
    if (selected_) setAccessibleDescription("selected");
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

QSize ModifierComboPicker::ComboButton::sizeHint() const {
    // The fonts must be those paintEvent() draws with, or the texts would not fit the plate and
    // the space measured here.
    const double plate = QFontMetricsF(UIType::key()).horizontalAdvance(q(label_)) + 2 * kPlatePad;
    const double count = QFontMetricsF(UIType::monoDigits(UIType::note())).horizontalAdvance(q(countText_));
    // Rounded up, because a fraction cut off would come out of the room for the texts; the Fixed
    // policy keeps the layout at this size.
    return QSize(int(std::ceil(kLead + kRadioSize + kGap + plate + kGap + count + kTrail)), 32);
}

void ModifierComboPicker::ComboButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, Theme::radius, Theme::radius);
    // Being selected outranks hovering, so the chosen button looks the same under the pointer.
    p.fillPath(shape, (selected_ ? Theme::accentSoft : hovering_ ? Theme::hover : Theme::ground).now());
    const double bw = selected_ ? 1.5 : 1.0;
    p.setPen(QPen((selected_ ? Theme::accent : Theme::line).now(), bw));
    // The pen straddles its path, so the rectangle shrinks by half the line width to keep the
    // border inside the widget: 0.75 on each side for a selected button. The corner radius shrinks
    // by the same amount to stay concentric with the fill.
    p.drawRoundedRect(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), Theme::radius - bw / 2, Theme::radius - bw / 2);

    double x = kLead;
    const double mid = r.height() / 2;
    // Mark and plate are centred on mid: at a height of 32 the mark spans 8 to 24 and the plate 5
    // to 27.
    MIcon::paint(p, QRectF(x, mid - kRadioSize / 2, kRadioSize, kRadioSize),
                 selected_ ? "radio_button_checked" : "radio_button_unchecked", kRadioSize, selected_, 400,
                 (selected_ ? Theme::accent : Theme::sub).now());
    x += kRadioSize + kGap;

    const QFont keyFont = UIType::key();
    const double plateW = QFontMetricsF(keyFont).horizontalAdvance(q(label_)) + 2 * kPlatePad;
    const QRectF plate(x, mid - kPlateH / 2, plateW, kPlateH);
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, 4, 4);
    p.fillPath(plateShape, Theme::surface.now());
    p.setFont(keyFont);
    p.setPen(Theme::ink.now());
    p.drawText(plate, Qt::AlignCenter, q(label_));
    x += plateW + kGap;

    p.setFont(UIType::monoDigits(UIType::note()));
    p.setPen(Theme::sub.now());
    // The rectangle runs to the right edge; left alignment leaves the trail blank after the count.
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, q(countText_));
}

void ModifierComboPicker::ComboButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ModifierComboPicker::ComboButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- the picker ------------------------------------------------------------------------------------

std::vector<std::pair<std::uint32_t, int>> ModifierComboPicker::used(const Counts& counts) {
    std::vector<std::pair<std::uint32_t, int>> out;
    for (const auto& [mask, count] : counts)
        if (count > 0) out.emplace_back(mask, count);
    // The map yields masks in ascending order and the stable sort keeps that order among equal
    // counts: {0x100: 2, 0x200: 5, 0x800: 2} becomes 0x200, 0x100, 0x800.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

std::string ModifierComboPicker::titleText(std::uint32_t selection) {
    // No modifier gets its own sentence, since the label for mask 0 is a word for none, not
    // something to press.
    if (selection == 0) return L("修飾キーなしの割り当て");
    return L("%@ を押したときの割り当て", ModifierCombos::label(selection));
}

ModifierComboPicker::ModifierComboPicker(Counts counts, Binding<std::uint32_t> selection, QWidget* parent)
    : QWidget(parent), counts_(std::move(counts)), selection_(std::move(selection)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* held = new QHBoxLayout;
    held->setSpacing(14);
    held->addWidget(new ThemeLabel(L("押している修飾キー"), UIType::note(), Theme::sub, this));
    for (const ModifierBox& box : boxes) {
        auto* check = new ThemeCheckBox(std::string(box.symbol) + " " + box.name, this);
        check->setAttribute(Qt::WA_Hover);
        const std::uint32_t mask = box.mask;
        connect(check, &QCheckBox::toggled, this, [this, mask](bool on) {
            // Ticks set by refresh() come through here too and must not count as the user's.
            if (updating_) return;
            const std::uint32_t now = selection_.get();
            // Only this box's bit changes, so bits that have no box survive. Unticking ⌘ in 0x300
            // leaves 0x200.
            selection_.set(on ? (now | mask) : (now & ~mask));
            refresh();
        });
        held->addWidget(check);
        // Kept in the order of boxes, because refresh() pairs the two by index.
        checks_.push_back(check);
    }
    held->addStretch(1);
    column->addLayout(held);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    title_ = new ThemeLabel("", UIType::bodyBold(), Theme::ink, this);
    count_ = new ThemeLabel("", UIType::monoDigits(UIType::body()), Theme::ink, this);
    heading->addWidget(title_);
    heading->addWidget(count_);
    heading->addStretch(1);
    column->addLayout(heading);

    auto* usedLine = new QHBoxLayout;
    usedLine->setSpacing(8);
    auto* usedTitle = new ThemeLabel(L("割り当てのある組み合わせ"), UIType::note(), Theme::sub, this);
    usedTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usedLine->addWidget(usedTitle, 0, Qt::AlignTop);
    usedArea_ = new QWidget(this);
    flow_ = new FlowLayout(usedArea_, 6);
    none_ = new ThemeLabel(L("まだありません"), UIType::note(), Theme::sub, this);
    usedLine->addWidget(usedArea_, 1);
    // Shares the place with usedArea_; rebuildUsed() shows one of the two and hides the other.
    usedLine->addWidget(none_, 1, Qt::AlignTop);
    column->addLayout(usedLine);

    refresh();
}

void ModifierComboPicker::setCounts(Counts counts) {
    counts_ = std::move(counts);
    refresh();
}

void ModifierComboPicker::refresh() {
    const std::uint32_t sel = selection_.get();
    // setChecked() emits toggled for each box that changes; without the flag each of those would
    // write the mask back and start a nested refresh().
    updating_ = true;
    for (std::size_t i = 0; i < checks_.size(); ++i) checks_[i]->setChecked((sel & boxes[i].mask) != 0);
    updating_ = false;
    title_->setText(titleText(sel));
    // A selection without an entry is normal and counts as 0; find() also leaves the map without a
    // new entry for it.
    const auto it = counts_.find(sel);
    const int n = it == counts_.end() ? 0 : it->second;
    count_->setText(L("%@件", std::to_string(n)));
    count_->setColor(n != 0 ? Theme::ink : Theme::sub);
    rebuildUsed();
}

void ModifierComboPicker::rebuildUsed() {
    // Hidden at once, since deferred deletion would leave the old buttons visible beside the new
    // ones until the event loop runs. Deleting the layout items below does not delete their
    // widgets.
    for (ComboButton* b : buttons_) {
        b->hide();
        b->deleteLater();   // may be the button whose click runs now
    }
    while (QLayoutItem* item = flow_->takeAt(0)) delete item;
    buttons_.clear();
    const std::uint32_t sel = selection_.get();
    for (const auto& [mask, count] : used(counts_)) {
        // A button's label, count and selected state are fixed when it is made, so each change of
        // selection makes new ones. None is selected when the current mask has no assignments.
        auto* b = new ComboButton(ModifierCombos::label(mask), count, mask == sel,
                                  [this, m = mask] {
                                      selection_.set(m);
                                      refresh();
                                  },
                                  usedArea_);
        flow_->addWidget(b);
        buttons_.push_back(b);
    }
    usedArea_->setVisible(!buttons_.empty());
    none_->setVisible(buttons_.empty());
    // The flow may now need a different number of rows, so the parent layout has to ask for the
    // size again.
    updateGeometry();
}

std::string ModifierComboPicker::title() const { return title_->text(); }
std::string ModifierComboPicker::countText() const { return count_->text(); }
std::string ModifierComboPicker::emptyText() const { return buttons_.empty() ? none_->text() : std::string(); }

} // namespace varnok
