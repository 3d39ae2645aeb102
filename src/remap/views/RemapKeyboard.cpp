/*
 * Turns the shown group's rules into clickable keys for one modifier combination, and hands the
 * rule to edit to the model's editingRule. rebuild() is where it all meets: it takes the group's
 * rules, drops those the search excludes, has RemapKeyboardMath divide the rest between keys and
 * the list below the board, and makes new caps and buttons from the result. These hold copies of
 * their rules, so a change of rules, search, group, keyboard kind, combination or width has to
 * pass through rebuild() again. Nothing here edits the list of rules itself.
 */
#include "remap/views/RemapKeyboard.h"

#include "remap/RulesModel.h"
#include "app/Prefs.h"
#include "base/L10n.h"
#include "key-controls/DrawnKeyboard.h"
#include "key-controls/KeyboardCaps.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/ModifierComboPicker.h"
#include "look/PlainScroll.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "remap/views/RemapListing.h"
#include "remap/views/RuleTexts.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

// --- one key -------------------------------------------------------------------------------------

RuleCap::RuleCap(const RemapServices& s, RemapGroup group, std::uint32_t code, std::uint32_t mods,
                 std::vector<RemapRule> rules, std::string label, std::optional<std::string> icon, bool compact,
                 bool showText, std::optional<LShape> lShape, QWidget* parent)
    : QAbstractButton(parent), s_(s), group_(std::move(group)), code_(code), mods_(mods), rules_(std::move(rules)),
      label_(std::move(label)), icon_(std::move(icon)), compact_(compact), showText_(showText), lShape_(lShape) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Both texts are worked out once from the rules given here; a cap has no way to take other
    // rules later and is replaced by rebuild() instead.
    setToolTip(QString::fromStdString(help()));
    setAccessibleName(QString::fromStdString(accessibleText()));
    connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

// Shortens the kinds whose full text suits a small key badly: a heading of amount 2 gives "見出し 2",
// and a menu path gives just its last item. Other kinds use the rule's own text.
std::string RuleCap::shortText(const RemapRule& rule, const TargetItems& items) {
    const RemapTarget& t = rule.target;
    switch (t.kind) {
    case RemapTargetKind::heading: return L("見出し %@", std::to_string(t.amount));
    case RemapTargetKind::menu: return t.menu.empty() ? rule.toText() : t.menu.back();
    case RemapTargetKind::palette:
        // The palettes come from a callback that may be unset. Without it, or when the rule has no
        // palette or its id is not among them, the general word below is shown.
        if (items.palettes)
            for (const auto& p : items.palettes())
                if (t.palette && p.id == *t.palette) return p.name;
        return L("パレット");
    case RemapTargetKind::none: return L("何もしない");
    default: return rule.toText();
    }
}

// Only builds the rule; nothing is added to the model here. Callers put it in editingRule as the
// start of an edit.
RemapRule RuleCap::newRule(std::uint32_t code, std::uint32_t mods, const RemapGroup& group) {
    RemapRule rule = RemapRule::make(true, code, RemapKeyboardMath::sideMods(mods), RemapTrigger::press);
    rule.anySide = true;
    // The key to send is left as unsetCode, so the new rule starts with no target key chosen.
    rule.target.key = KeyCombo{RemapRule::unsetCode, 0};
    // In an application's group the rule starts limited to that application; in other groups the
    // scope stays as make() set it.
    if (group.kind == RemapGroup::Kind::app) {
        rule.appScope = AppScope::only;
        rule.apps = {group.bundleID};
    }
    return rule;
}

// Gives one sentence per line for all the key's rules, including those whose text paintEvent()
// leaves out.
std::string RuleCap::help() const {
    if (rules_.empty()) return L("このキーで追加");
    std::string out;
    for (const RemapRule& r : rules_) out += (out.empty() ? "" : "\n") + r.sentence();
    return out;
}

std::string RuleCap::accessibleText() const {
    // A key drawn without a label (the arrows) is named by its key text.
    const std::string name = label_.empty() ? KeyCombo{code_, 0}.keyText() : label_;
    if (rules_.empty()) return L("%@ 空き", name);
    std::string out = name;
    for (const RemapRule& r : rules_) out += "、" + r.toText();
    return out;
}

bool RuleCap::faded() const {
    // none_of is true for an empty list, so a free key has to be ruled out first or it would count
    // as faded.
    return !rules_.empty() && std::none_of(rules_.begin(), rules_.end(), [](const RemapRule& r) { return r.enabled; });
}

// Shared by painting and hit testing, so the shape that is filled is also the shape that takes
// clicks, L-shaped keys included.
QPainterPath RuleCap::outline() const {
    return KeyCapPaint::outline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), lShape_);
}

// QAbstractButton would accept the whole rectangle; this leaves out the rounded corners and the
// notch of an L-shaped key.
bool RuleCap::hitButton(const QPoint& pos) const { return outline().contains(QPointF(pos)); }

void RuleCap::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RuleCap::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Two or more rules need a choice first, so they open the list. One rule goes straight to the
// editor, and a free key starts a new rule with this cap's modifiers and group.
void RuleCap::open() {
    if (rules_.size() >= 2) showList();
    else if (rules_.size() == 1) s_.rulesModel.editingRule.set(rules_.front());
    else s_.rulesModel.editingRule.set(newRule(code_, mods_, group_));
}

namespace {

class ListRow : public QAbstractButton {
public:
    ListRow(const std::string& text, const std::string& icon, ColorPair color, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), color_(color) {
        setText(QString::fromStdString(text));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent() needs
        // because it reads underMouse().
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(UIType::body());
        // Width left for the text: the popover's 420, less its two margins of 8, the row's two
        // insets of 10, and 22 for an icon with its gap. That is 384 without an icon and 362 with
        // one. paintEvent() uses the same insets; if they differ, wrapped text no longer fits the
        // height computed here.
        const double room = 420 - 16 - 20 - (icon_.empty() ? 0 : 22);
        const QRectF need = fm.boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap, text());
        // 404 is the popover's width inside its margins; the 12 is the 6 above and 6 below the
        // text in paintEvent().
        return {404, int(std::ceil(need.height())) + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 4, 4);
            p.fillPath(bg, Theme::hover.now());
        }
        double x = 10;
        if (!icon_.empty()) {
            MIcon::paint(p, QRectF(x, (height() - 16) / 2.0, 16, 16), icon_, 16, false, 400, color_.now());
            x += 22;
        }
        p.setFont(UIType::body());
        p.setPen(color_.now());
        p.drawText(QRectF(x, 6, width() - x - 10, height() - 12), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   text());
    }

private:
    std::string icon_;
    ColorPair color_;
};

// A Qt::Popup closes on a click outside it. It then deletes itself, which clears the cap's
// popover_ pointer, so no one else has to free it.
class Popover : public QWidget {
public:
    explicit Popover(QWidget* parent) : QWidget(parent, Qt::Popup) {
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedWidth(420);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bg;
        // Half a pixel inwards, so that the one-pixel border lies wholly inside the widget instead
        // of being cut at its edge.
        bg.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        p.fillPath(bg, Theme::ground.now());
        p.setPen(Theme::line.now());
        p.drawPath(bg);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line.now());
    }
};

} // namespace

// The list is a child of the cap and goes with it when the cap is destroyed. Rows are added in the
// order of rules_, with the row for a new rule last.
void RuleCap::showList() {
    if (popover_) popover_->close();
    auto* pop = new Popover(this);
    auto* col = new QVBoxLayout(pop);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);
    for (const RemapRule& r : rules_) {
        auto* row = new ListRow(r.sentence(), "", Theme::ink, pop);
        // The rule is captured by value, so the click does not depend on rules_. Closing only
        // schedules the deletion, so the row survives until its own click handler has returned.
        connect(row, &QAbstractButton::clicked, this, [this, r] {
            if (popover_) popover_->close();
            s_.rulesModel.editingRule.set(r);
        });
        col->addWidget(row);
    }
    col->addSpacing(4);
    col->addWidget(new Divider(pop));
    col->addSpacing(4);
    auto* add = new ListRow(L("このキーで追加"), "add_circle", Theme::accent, pop);
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (popover_) popover_->close();
        s_.rulesModel.editingRule.set(newRule(code_, mods_, group_));
    });
    col->addWidget(add);
    popover_ = pop;
    // The size has to be settled before the position, which centres the list under the key. For a
    // key 60 wide and a list 420 wide, x is 30 - 210 = -180 from the key's left edge.
    pop->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2 - pop->width() / 2, height()));
    pop->move(below);
    pop->show();
}

// Looks at the list's direct children, which leaves out the divider and the layout. Empty when no
// list exists.
std::vector<QAbstractButton*> RuleCap::popoverButtons() const {
    std::vector<QAbstractButton*> out;
    if (popover_)
        for (QObject* c : popover_->children())
            if (auto* b = dynamic_cast<QAbstractButton*>(c)) out.push_back(b);
    return out;
}

void RuleCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = !rules_.empty();
    // False for a free key as well, since any_of finds nothing in an empty list; the dimming below
    // therefore also tests for rules.
    const bool enabled = std::any_of(rules_.begin(), rules_.end(), [](const RemapRule& r) { return r.enabled; });
    // Set before anything is drawn, so fill, label, badge and text all fade together when every
    // rule is off.
    if (on && !enabled) p.setOpacity(0.55);
    // Hovering changes the fill of free keys only; a key with rules keeps its accent fill.
    const QColor fill = on ? Theme::accentSoft.now() : (hovering_ ? Theme::hover : Theme::surface).now();
    p.fillPath(outline(), fill);

    const QColor labelColor = (on ? Theme::accent : Theme::sub).now();
    // On an L-shaped key the rule text is kept within the upper part.
    const double upper = lShape_ ? lShape_->upperH : height();
    KeyCapPaint::label(p, width(), icon_, QString::fromStdString(label_), compact_, labelColor);
    // Only the first rule's text fits on the key, so the number tells that there are more.
    if (rules_.size() >= 2) {
        QFont badge = UIType::font(11, QFont::Bold);
        p.setFont(badge);
        p.setPen(Theme::accent.now());
        p.drawText(QRectF(6, 6, width() - 12, 16), Qt::AlignRight | Qt::AlignTop, QString::number(rules_.size()));
    }
    if (on && showText_ && !compact_) {
        // Three lines at most, shrinking to 0.8 of the size before the text is cut.
        const QString text = QString::fromStdString(shortText(rules_.front(), s_.items));
        const QRectF room(6, 24, width() - 12, upper - 24 - 6);
        const QFont f = KeyCapPaint::wrapped(UIType::font(11, QFont::Medium), 11, text, room.width(), 3, 0.8);
        p.setFont(f);
        const QFontMetricsF fm(f);
        // The box is at most three lines high and sits at the bottom of the room. With upper 80
        // and lines of 14, the room is 50 high, the box 42, and its top is at 74 - 42 = 32. In a
        // lower key the room itself is the limit.
        const double h = std::min(room.height(), 3 * fm.lineSpacing());
        p.setPen((enabled ? Theme::ink : Theme::sub).now());
        p.drawText(QRectF(room.left(), room.bottom() - h, room.width(), h),
                   Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, text);
    }
}

// --- the keyboard --------------------------------------------------------------------------------

namespace {

// A rule without a place on the board, shown as key and result side by side. It holds a copy of
// the rule but a reference to the model, which must outlive it.
class OffMapButton : public QAbstractButton {
public:
    OffMapButton(RulesModel& model, const RemapRule& rule, const RuleTexts& texts, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* key = new KeyText(texts.of(rule).from, this);
        // Lets clicks on the child label through to the button; without this the text would not
        // react as part of it.
        key->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(key);
        auto* to = new ThemeLabel(texts.of(rule).to, UIType::note(), Theme::ink, this);
        to->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(to);
        row->addStretch(1);
        setToolTip(QString::fromStdString(rule.sentence()));
        setAccessibleName(QString::fromStdString(texts.of(rule).from + " " + texts.of(rule).to));
        connect(this, &QAbstractButton::clicked, this, [&model, rule] { model.editingRule.set(rule); });
    }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so it must be defined; the child labels do
    // the drawing.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// Builds the fixed frame once; the board's keys and the buttons under it are filled in by
// rebuild(). texts is kept by reference and must outlive the keyboard.
RemapKeyboard::RemapKeyboard(const RemapServices& s, const RuleTexts& texts, std::optional<RemapSection> section,
                             QWidget* parent)
    : QWidget(parent), s_(s), texts_(texts), section_(section) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = plainScrollArea(this, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* column = column_ = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    block_ = new QWidget(content);
    auto* blockColumn = new QVBoxLayout(block_);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    // Reads the combination last shown, not mods_, which is empty until someone chooses one.
    picker_ = new ModifierComboPicker({}, Binding<std::uint32_t>{[this] { return contents_.shown; },
                                                                 [this](const std::uint32_t& m) { choose(m); }},
                                      block_);
    blockColumn->addWidget(picker_);
    auto* note = new ThemeLabel(L("割り当てのあるキーに、することを出しています。空いたキーをクリックすると、そのキーで追加できます"),
                                UIType::note(), Theme::sub, block_);
    note->setWordWrap(true);
    blockColumn->addWidget(note);
    column->addWidget(block_);

    board_ = new QWidget(content);
    column->addWidget(board_, 0, Qt::AlignLeft);

    offSection_ = new QWidget(content);
    auto* offColumn = new QVBoxLayout(offSection_);
    offColumn->setContentsMargins(0, 0, 0, 0);
    offColumn->setSpacing(8);
    auto* heading = new ThemeLabel(L("図にないキー（修飾キーだけ・テンキー・かなや英数を押しながら など）"), UIType::note(),
                                   Theme::sub, offSection_);
    heading->setWordWrap(true);
    offColumn->addWidget(heading);
    offGrid_ = new QGridLayout;
    offGrid_->setHorizontalSpacing(8);
    offGrid_->setVerticalSpacing(6);
    offColumn->addLayout(offGrid_);
    column->addWidget(offSection_);
    column->addStretch(1);
    scroll_->setWidget(content);

    // These four can change which rules or keys are shown, so each needs a full rebuild. A theme
    // change needs just a repaint, because the caps read their colours while painting.
    auto again = [this] { rebuild(); };
    watches_.push_back(s_.rulesModel.rules.observe(again));
    watches_.push_back(s_.rulesModel.remapSearch.observe(again));
    watches_.push_back(s_.rulesModel.remapGroup.observe(again));
    watches_.push_back(s_.prefs.keyboardKind.observe(again));
    watches_.push_back(Theme::onChange([this] { update(); }));
    // Comes last because rebuild() uses the picker, board, grid and scroll area made above.
    rebuild();
}

const std::vector<KeyRow>& RemapKeyboard::rows() const { return drawnRows(s_.pane()); }

// From the first choice on, mods_ has a value and is passed to each later rebuild, so the choice
// stays when the group or search changes.
void RemapKeyboard::choose(std::uint32_t mods) {
    mods_ = mods;
    rebuild();
}

void RemapKeyboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compares with the width the last rebuild worked from, so a change in height alone does not
    // remake the keys.
    if (std::abs(width() - width_) >= 1) rebuild();
}

// isHidden() reports the section's own state. isVisible() would also be false while the page
// around it is not shown.
bool RemapKeyboard::showsOffMap() const { return !offSection_->isHidden(); }

std::vector<RuleCap*> RemapKeyboard::ruleCaps() const {
    std::vector<RuleCap*> out;
    for (QObject* c : board_->children())
        if (auto* cap = dynamic_cast<RuleCap*>(c)) out.push_back(cap);
    return out;
}

// Null when the board has no cap for this code.
RuleCap* RemapKeyboard::ruleCap(std::uint32_t code) const {
    for (RuleCap* c : ruleCaps())
        if (c->code() == code) return c;
    return nullptr;
}

std::vector<ModifierCap*> RemapKeyboard::modifierCaps() const {
    std::vector<ModifierCap*> out;
    for (QObject* c : board_->children())
        if (auto* cap = dynamic_cast<ModifierCap*>(c)) out.push_back(cap);
    return out;
}

// The order matters: contents_ must be ready before the picker is refreshed and caps are made, and
// sizing_ before the board is laid out.
void RemapKeyboard::rebuild() {
    width_ = width();
    group_ = RemapListing::shownGroup(s_.rulesModel, section_);
    const auto& table = rows();
    std::vector<RemapRule> list = s_.rulesModel.rulesIn(group_, section_);
    const std::string query = texts_.query();
    // Filtered before the contents are computed, so the picker's counts and the list under the
    // board follow the search too.
    std::erase_if(list, [&](const RemapRule& r) { return !texts_.matches(r, query); });
    contents_ = RemapKeyboardMath::contents(list, KeyboardLayout::all(table), mods_);
    picker_->setCounts(contents_.counts);
    picker_->refresh();

    const double offered = boardWidthOffered(*this, *scroll_, *column_, RuleMapSizing::padding);
    sizing_ = RuleMapSizing::compute(offered, table);
    block_->setMaximumWidth(int(std::max(offered - 2 * RuleMapSizing::padding, 200.0)));
    // Out of the board at once, freed later: a key's own popover may be what changed the rules.
    for (QObject* child : board_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) discardLater(w, this);
    const std::uint32_t sel = contents_.shown;
    // A code without an entry gives an empty list, which is what makes its cap a free key.
    auto rulesOf = [this](std::uint32_t code) {
        auto it = contents_.byKey.find(code);
        return it == contents_.byKey.end() ? std::vector<RemapRule>{} : it->second;
    };
    const double height = layOutBoard(
        board_, table, sizing_.rowUnit, [this](std::size_t r) { return sizing_.rowHeight(r); }, RuleMapSizing::gap,
        drawsLReturn(s_.pane()), sel, [&](const BoardKey& k) -> QWidget* {
            // The cap gets the shown combination, so a rule started from it has those modifiers.
            // Half keys get no rule text, whatever the sizing allows.
            return new RuleCap(s_, group_, k.code, sel, rulesOf(k.code), k.label, k.icon, k.compact,
                               !k.half && sizing_.showText, k.lShape, board_);
        });
    const double total = sizing_.total();
    // Rounded up so that a fraction of a pixel does not cut the last column or row.
    board_->setFixedSize(int(std::ceil(total)), int(std::ceil(height)));

    for (QAbstractButton* b : offButtons_) {
        offGrid_->removeWidget(b);
        discardLater(b, this);
    }
    offButtons_.clear();
    const double room = std::max(offered - 2 * RuleMapSizing::padding, 260.0);
    // n columns need n * 260 plus n - 1 gaps of 8, hence the added 8. A room of 804 gives 812 /
    // 268, so 3 columns, which take 796; a room of 790 gives 2. The minimum of 260 above still
    // gives one.
    const int columns = std::max(1, int((room + 8) / (260 + 8)));
    for (std::size_t i = 0; i < contents_.offMap.size(); ++i) {
        auto* b = new OffMapButton(s_.rulesModel, contents_.offMap[i], texts_, offSection_);
        // Fills row by row: with 3 columns, index 4 goes to row 1, column 1.
        offGrid_->addWidget(b, int(i) / columns, int(i) % columns);
        offButtons_.push_back(b);
    }
    for (int c = 0; c < columns; ++c) offGrid_->setColumnStretch(c, 1);
    offSection_->setVisible(!contents_.offMap.empty());
}

} // namespace varnok
