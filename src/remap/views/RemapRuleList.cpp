/*
 * Shows the rules of the chosen group as rows under a header with a count and a bulk switch, and
 * turns clicks into changes of the model. Each relevant model change runs refresh, which rebuilds
 * the plain data (parts_, rows_, items_ and the column texts), sizes the columns from it and hands
 * LazyRows a function that makes one row widget at a time. Clicks do not touch the rows directly:
 * they change the model, whose observers call refresh again. items_ is the order on screen; each
 * entry points into parts_ for a header or into rows_ for a rule, so these vectors must be
 * replaced together.
 */
#include "remap/views/RemapRuleList.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/LazyRows.h"
#include "look/MIcon.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "remap/views/RemapGroupList.h"
#include "remap/views/RuleTexts.h"
#include "store/Store.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace varnok {

namespace {

// Pixels. fitColumns subtracts the same spacing and icon widths that makeRow lays out, so a change
// in one place must be made in the other, or the source column is sized for the wrong room.
constexpr int columnSpacing = 14, fromMinimum = 130, triggerMinimum = 70, warnWidth = 16, arrowWidth = 16;
// Between a target and its condition on one line.
constexpr int targetConditionGap = 10;

// Six characters: a target is never narrower, where its text is not.
int leastTargetWidth(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QString(6, QChar(0x3042))); }

// One rule or run of heading rules: the seven cells, and the line under them.
class RuleRow : public QWidget {
public:
    RemapRuleList::RowView view;

protected:
    void paintEvent(QPaintEvent*) override {
        // The line takes the lowest pixel row, which makeRow keeps free with a bottom margin of 1.
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::line.now());
    }
};

// "caps lock" in any case; the name is ASCII, so no text needs folding first.
bool namesCapsLock(std::string_view text) {
    // Tries every start that leaves room for nine characters. In "Left Caps Lock" the match begins
    // at i = 5 and k runs to 9. The cast to unsigned char matters because the text is UTF-8: bytes
    // above 0x7f may be negative as char, which tolower does not accept.
    constexpr std::string_view caps = "caps lock";
    if (text.size() < caps.size()) return false;
    for (std::size_t i = 0; i + caps.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < caps.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == caps[k]) ++k;
        if (k == caps.size()) return true;
    }
    return false;
}

class PartHeader : public QAbstractButton {
public:
    PartHeader(const RemapServices& s, const RemapGroup& group, const std::string& title, std::size_t count, bool first,
               QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout(this);
        // The first part sits close to the top of the list; later ones get 22 pixels to set them
        // apart from the rows above.
        row->setContentsMargins(0, first ? 4 : 22, 0, 8);
        row->setSpacing(8);
        auto* icon = new RemapGroupIcon(s, group, this);
        // The icon and the labels let the mouse through, so a click on any of them reaches the
        // button itself.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* name = new ThemeLabel(title, UIType::bodyBold(), Theme::ink, this);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name);
        auto* n = new ThemeLabel(L("%@件", std::to_string(count)), UIType::monoDigits(UIType::note()), Theme::sub, this);
        n->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(n);
        row->addStretch(1);
        setToolTip(QString::fromStdString(L("「%@」だけを表示", title)));
        setAccessibleName(QString::fromStdString(L("%@、%@件", title, std::to_string(count))));
    }

protected:
    // QAbstractButton leaves painting to its subclasses. The child widgets draw all there is to
    // see, so nothing is painted here.
    void paintEvent(QPaintEvent*) override {}
};

// A text's width as the sum of its characters' advances, each measured once; texts seen before are
// not summed again.
class ColumnMeasure {
public:
    explicit ColumnMeasure(const QFont& font) : metrics_(font) {}
    int operator()(const std::string& text) {
        if (auto it = texts_.find(text); it != texts_.end()) return it->second;
        qreal sum = 0;
        // Read from the UTF-8 as it stands: a QString of each of ten thousand texts costs more than the sum.
        for (std::size_t i = 0; i < text.size();) {
            // The lead byte gives the length, and the mask 0x7f >> n keeps its payload bits. For
            // あ, the bytes e3 81 82: n is 3, e3 & 0x0f is 3, then 3 becomes 0xc1 and 0xc1 becomes
            // 0x3042.
            const auto lead = static_cast<unsigned char>(text[i]);
            std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : 4;
            // A sequence cut off at the end of the text is shortened to the bytes present, so the
            // loop never reads past it.
            n = std::min(n, text.size() - i);
            char32_t code = n == 1 ? lead : lead & (0x7f >> n);
            for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
            i += n;
            sum += advance(code);
        }
        // Rounded up with two pixels to spare, so 41.2 gives 44.
        const int width = int(std::ceil(sum)) + 2;
        texts_.emplace(text, width);
        return width;
    }

private:
    qreal advance(char32_t code) {
        // ASCII goes through a plain array, where -1 marks a character not measured yet; other
        // characters go through the hash map.
        if (code < 0x80 && ascii_[code] >= 0) return ascii_[code];
        if (code >= 0x80)
            if (auto it = advances_.find(code); it != advances_.end()) return it->second;
        const qreal a = metrics_.horizontalAdvance(QString::fromUcs4(&code, 1));
        if (code < 0x80) ascii_[code] = a;
        else advances_.emplace(code, a);
        return a;
    }

    QFontMetricsF metrics_;
    std::array<qreal, 0x80> ascii_ = [] {
        std::array<qreal, 0x80> a;
        a.fill(-1);
        return a;
    }();
    std::unordered_map<char32_t, qreal> advances_;
    std::unordered_map<std::string, int> texts_;
};

// The target and its condition. The condition keeps its one line at its own width, on the target's
// first baseline; the target wraps in the width left. Where that is too narrow for the target (less
// than six characters or its whole text), the condition goes under the target instead, so neither
// is ever drawn over the other.
class TargetCell : public QWidget {
public:
    TargetCell(ThemeLabel* to, ThemeLabel* condition, QMargins margins, QWidget* parent)
        : QWidget(parent), to_(to), condition_(condition), margins_(margins) {
        // The cell adopts both labels, which makeRow creates without a parent. The condition may
        // be null, and each method here allows for that.
        to_->setParent(this);
        if (condition_) {
            condition_->setParent(this);
            // Kept apart because resizeEvent may put a shortened text into the label. The
            // qualified call gets Qt's QString, where ThemeLabel's own text gives a std::string.
            full_ = condition_->QLabel::text();
        }
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag a layout would not ask heightForWidth, and a wrapped target would be
        // cut off below its first lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return shape(width).height; }
    QSize sizeHint() const override {
        // The preferred width holds target, gap and condition on one line; the height is the one
        // shape gives at that width.
        int w = to_->sizeHint().width() + margins_.left() + margins_.right();
        if (condition_) w += gap + conditionWidth();
        return {w, heightForWidth(w)};
    }
    // Never squeezed below a target of a few characters: the source column gives way first. One
    // line high, as a wrapping label's least size is: the height comes with the width given.
    QSize minimumSizeHint() const override {
        const int w = std::min(to_->sizeHint().width(), leastTargetWidth(to_->font())) + margins_.left() + margins_.right();
        return {w, to_->minimumSizeHint().height() + margins_.top() + margins_.bottom()};
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The same function that answers heightForWidth places the labels, so the height promised
        // to the layout and the geometry used here agree.
        const Shape s = shape(width());
        to_->setGeometry(s.to);
        if (!condition_) return;
        condition_->setGeometry(s.condition);
        // Only a cell narrower than the condition itself cuts it, and then says it whole on hover.
        const QString shown = condition_->fontMetrics().elidedText(full_, Qt::ElideRight, s.condition.width());
        // Setting a text makes the label ask for a new layout, so it is set only when it differs;
        // otherwise a resize could lead to another without need.
        if (shown != condition_->QLabel::text()) condition_->setText(shown);
        condition_->setToolTip(shown == full_ ? QString() : full_);
    }

private:
    static constexpr int gap = targetConditionGap;
    struct Shape {
        QRect to, condition;
        int height = 0;
    };

    // Measured from full_, not from the text shown: once cut, the shown text would give too small
    // a width and the condition could not grow back.
    int conditionWidth() const { return condition_->fontMetrics().horizontalAdvance(full_) + 2; }

    // With no side margins, a target of 400 on one line, a condition of 80 and a six-character
    // width of 84: at width 300, side is 210, so the target wraps in 210 and the condition starts
    // at x = 220. At width 150, side is 60, below 84, so the target takes all 150 and the
    // condition goes underneath. A short target of 40 still fits at 150, since its own width is
    // then the least.
    Shape shape(int width) const {
        Shape s;
        const int inner = std::max(1, width - margins_.left() - margins_.right());
        const int top = margins_.top(), left = margins_.left();
        if (!condition_) {
            s.to = QRect(left, top, inner, to_->heightForWidth(inner));
            // QRect::bottom is the last row inside the rectangle, so 1 is added to turn it into a
            // height.
            s.height = s.to.bottom() + 1 + margins_.bottom();
            return s;
        }
        const int badge = conditionWidth();
        const int badgeHeight = condition_->sizeHint().height();
        // The smaller type starts lower by the ascents' difference, so the baselines meet.
        const int drop = std::max(0, QFontMetrics(to_->font()).ascent() - QFontMetrics(condition_->font()).ascent());
        const int side = inner - badge - gap;
        const int least = std::min(to_->sizeHint().width(), leastTargetWidth(to_->font()));
        if (side >= least) {
            // A target shorter than its room keeps its own width, so the condition follows right
            // after it rather than at the far edge.
            const int toWidth = std::min(side, to_->sizeHint().width());
            s.to = QRect(left, top, toWidth, to_->heightForWidth(toWidth));
            s.condition = QRect(left + toWidth + gap, top + drop, badge, badgeHeight);
        } else {
            s.to = QRect(left, top, inner, to_->heightForWidth(inner));
            // Starting at bottom + 3 leaves two clear pixels under the target. The width stops at
            // the cell's, which is when resizeEvent shortens the text.
            s.condition = QRect(left, s.to.bottom() + 3, std::min(badge, inner), badgeHeight);
        }
        s.height = std::max(s.to.bottom(), s.condition.bottom()) + 1 + margins_.bottom();
        return s;
    }

    ThemeLabel* to_;
    ThemeLabel* condition_;
    QString full_;
    QMargins margins_;
};

// A cell that passes right clicks to its row's menu.
void menuOnRightClick(QWidget* cell, std::function<void(QPoint)> show) {
    // The signal gives the position in the cell's own coordinates, while a menu opens at a global
    // one. With the cell as context, the connection ends when the cell is destroyed.
    cell->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(cell, &QWidget::customContextMenuRequested, cell,
                     [cell, show = std::move(show)](const QPoint& at) { show(cell->mapToGlobal(at)); });
}

} // namespace

RemapRuleList::RemapRuleList(const RemapServices& s, const RuleTexts& texts, std::optional<RemapSection> section,
                             QWidget* parent)
    : QWidget(parent), s_(s), texts_(texts), section_(section) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    title_ = new ThemeLabel("", UIType::bodyBold(), Theme::ink, this);
    header->addWidget(title_, 0, Qt::AlignBaseline);
    count_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    header->addWidget(count_, 0, Qt::AlignBaseline);
    header->addStretch(1);
    bulk_ = new ThemeCheckBox(L("まとめてオン"), this);
    bulk_->setFont(UIType::note());
    // Acts on the whole group, not just the rules the search has found: with 12 rules in the group
    // and 3 found, all 12 change, matching the count beside the title. The signal is clicked,
    // which setChecked does not emit, so refresh can set the box without writing to the model.
    connect(bulk_, &QAbstractButton::clicked, this, [this](bool on) {
        RemapListing::setEnabled(s_.rulesModel, s_.rulesModel.rulesIn(group_, section_), on);
    });
    header->addWidget(bulk_);
    column->addLayout(header);

    empty_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    empty_->setAlignment(Qt::AlignHCenter);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(0, 32, 0, 32);
    column->addWidget(empty_);

    scroll_ = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    scroll_->setAutoFillBackground(false);
    lazy_ = new LazyRows(*scroll_);
    // The 8 pixels on the right are the ones fitColumns takes off the list's width.
    lazy_->setMargins(QMargins(0, 0, 8, 0));
    // The column widths depend on the width of lazy_, so its resizes and showings are watched in
    // eventFilter.
    lazy_->installEventFilter(this);
    column->addWidget(scroll_, 1);

    // Takes up the free height while the scroll area is hidden, which keeps the note at the foot
    // of the list.
    column->addStretch(0);
    note_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    note_->setWordWrap(true);
    column->addWidget(note_);

    auto again = [this] { refresh(); };
    watches_.push_back(s_.rulesModel.rules.observe(again));
    // Showing a page assigns the group and the search again; an equal value changes nothing shown.
    watches_.push_back(s_.rulesModel.remapGroup.observe([this](const RemapGroup& old, const RemapGroup& now) {
        if (!(old == now)) refresh();
    }));
    watches_.push_back(s_.rulesModel.remapSearch.observe([this](const std::string& old, const std::string& now) {
        if (old != now) refresh();
    }));
    // Runs once every widget exists, since refresh writes to each of them.
    refresh();
}

std::string RemapRuleList::title() const { return title_->text(); }
std::string RemapRuleList::countText() const { return count_->text(); }
// Asks isHidden rather than isVisible, so the answer also holds before the window is on screen.
QCheckBox* RemapRuleList::bulkSwitch() const { return bulk_->isHidden() ? nullptr : bulk_; }
std::string RemapRuleList::emptyMessage() const { return empty_->isHidden() ? std::string() : empty_->text(); }
std::string RemapRuleList::noteText() const { return note_->text(); }

// The order matters: group_ first, then the rows, then the column widths measured from them, and
// LazyRows last, because the rows it makes read all of these. The header counts the whole group,
// while the rows are limited by the search.
void RemapRuleList::refresh() {
    RulesModel& m = s_.rulesModel;
    group_ = RemapListing::shownGroup(m, section_);
    std::size_t inGroup = 0;
    bool allOn = true;
    for (const RemapRule& r : m.rules.get())
        if (RulesModel::isIn(r, group_, section_)) {
            ++inGroup;
            allOn = allOn && r.enabled;
        }
    title_->setText(m.groupName(group_, section_));
    count_->setText(L("%@件", std::to_string(inGroup)));
    bulk_->setVisible(group_.kind != RemapGroup::Kind::all);
    // For an empty group allOn is still true, so the count is checked as well and the box stays
    // off.
    bulk_->setChecked(inGroup > 0 && allOn);
    bulk_->setToolTip(QString::fromStdString(L("%@の割り当てを、まとめてオン・オフします", m.groupName(group_))));

    // With parts, their rows come already joined into heading runs; without, the flat list is
    // joined by RemapRow::rows below. Just one of the two is filled.
    parts_ = RemapListing::parts(texts_, group_, section_);
    std::vector<RemapRule> list = parts_.empty() ? RemapListing::flat(texts_, group_, section_)
                                                 : std::vector<RemapRule>();
    const bool none = list.empty() && parts_.empty();
    rows_.clear();
    items_.clear();
    std::vector<bool> withConditions;
    // Takes the rows by value, so parts_ keeps its own copy. withConditions has one entry per row,
    // in step with rows_, unlike items_, which also counts the headers.
    auto addRows = [this, &withConditions](std::vector<RemapRow> rows, bool conditions) {
        for (RemapRow& row : rows) {
            items_.push_back({false, rows_.size(), conditions});
            withConditions.push_back(conditions);
            RowView v;
            v.row = std::move(row);
            rows_.push_back(std::move(v));
        }
    };
    if (!parts_.empty()) {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            items_.push_back({true, i, false});
            addRows(parts_[i].rows, parts_[i].group.kind == RemapGroup::Kind::other);
        }
    } else {
        // An application's own group leaves the conditions out; the group of all rules and the one
        // of kind other show them.
        addRows(RemapRow::rows(std::move(list)), group_.kind != RemapGroup::Kind::app);
    }

    // The columns fit the widest texts of every row, made or not; each text is measured once.
    fromTexts_.clear();
    toTexts_.clear();
    // Summed from each character's advance, measured once: shaping every text of ten thousand rows
    // would cost more than the rows in view. The cell keeps its two spare pixels for the difference.
    const QFont body = UIType::body(), small = UIType::note();
    ColumnMeasure bodyWidth(body), smallWidth(small);
    // One very long source may not claim the column: past 80 average characters it counts as 80
    // and wraps.
    const int fromCap = QFontMetrics(body).averageCharWidth() * 80;
    fromHint_ = fromMinimum;
    triggerWidth_ = triggerMinimum;
    toWanted_ = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const RowView& v = rows_[i];
        const auto& rules = v.row.rules;
        const bool one = v.row.kind == RemapRow::Kind::one;
        // A heading run has joined texts for source and target, but its trigger and condition are
        // those of its first rule. These vectors follow the order of rows_, and makeRow reads them
        // by the same index.
        fromTexts_.push_back(one ? texts_.of(rules.front()).from : RemapListing::fromText(v.row));
        toTexts_.push_back(one ? texts_.of(rules.front()).to : RemapListing::toText(v.row));
        fromHint_ = std::max(fromHint_, std::min(bodyWidth(fromTexts_.back()), fromCap));
        triggerWidth_ = std::max(triggerWidth_, smallWidth(texts_.of(rules.front()).trigger));
        // The wanted width is for target and condition side by side: 200 and 80 ask for 290 with
        // the gap.
        int to = bodyWidth(toTexts_.back());
        if (withConditions[i])
            if (const auto& c = texts_.of(rules.front()).condition) to += targetConditionGap + smallWidth(*c);
        toWanted_ = std::max(toWanted_, to);
    }
    // The rows made so far are of the list before: the new ones are made at the new width.
    fitColumns(false);

    ++generation_;
    LazyRows::Rows rows;
    rows.count = items_.size();
    // The generation makes every key new after a refresh: the first item goes from "4:0" to "5:0",
    // so a row of the old list is not taken for one of the new.
    rows.key = [this](std::size_t i) { return std::to_string(generation_) + ":" + std::to_string(i); };
    rows.make = [this](std::size_t i) { return makeItem(i); };
    lazy_->setRows(std::move(rows));

    empty_->setVisible(none);
    scroll_->setVisible(!none);
    if (none) empty_->setText(RemapListing::emptyMessage(m.remapSearch.get(), section_));

    std::vector<std::string> lines;
    // The caps lock sentence appears if any listed rule has that key in its source, including
    // rules inside a heading run.
    if (std::any_of(rows_.begin(), rows_.end(), [this](const RowView& v) {
            return std::any_of(v.row.rules.begin(), v.row.rules.end(),
                               [this](const RemapRule& r) { return namesCapsLock(texts_.of(r).from); });
        }))
        lines.push_back(L("caps lock の割り当ては、このアプリを開いているあいだだけ効きます。終了すると元に戻ります。"));
    lines.push_back(L("パスワードの入力欄では、どの割り当ても効きません。"));
    std::string note;
    // Japanese sentences follow one another without a space; other languages get one between them.
    for (const std::string& line : lines) note += (note.empty() || L10nDate::isJapanese() ? "" : " ") + line;
    note_->setText(note);
}

// Measures the text as one string, unlike ColumnMeasure, with the same rounding up and two spare
// pixels.
int RemapRuleList::textWidth(const QFont& font, const std::string& text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)))) + 2;
}

std::vector<QAbstractButton*> RemapRuleList::partHeaders() const {
    std::vector<QAbstractButton*> out;
    // Asks for row and not madeRow, whose result may be null, as the widget is used without a
    // check.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].header) out.push_back(static_cast<QAbstractButton*>(lazy_->row(i)));
    return out;
}

// After a refresh rows_ holds data without widgets; this copies in the view of each row. The cast
// relies on makeItem giving a RuleRow for every item that is not a header. The widget pointers
// belong to the current list and should not be kept across a refresh.
const std::vector<RemapRuleList::RowView>& RemapRuleList::rows() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].header) rows_[items_[i].index] = static_cast<RuleRow*>(lazy_->row(i))->view;
    return rows_;
}

std::size_t RemapRuleList::madeRowCount() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].header && lazy_->madeRow(i)) ++n;
    return n;
}

bool RemapRuleList::eventFilter(QObject* watched, QEvent* event) {
    // Showing counts as well as resizing, because fitColumns treats a list not yet visible
    // differently. The event is passed on, so lazy_ still handles it.
    if (watched == lazy_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) fitColumns(true);
    return QWidget::eventFilter(watched, event);
}

// The targets come first: the sources take no more than their widest text, and where the list has
// no room for the widest target on one line (up to two thirds of what the two share), no more than
// their least; the targets take the rest and wrap in it. Only a list too narrow for that least
// beside six characters of target makes the sources narrower still.
void RemapRuleList::fitColumns(bool madeRows) {
    // Throwaway widgets give the real widths of the box and the button, whose label depends on the
    // language.
    const int checkWidth = ThemeCheckBox("").sizeHint().width();
    const int editWidth = ActionButton(L("編集"), ActionKind::small).sizeHint().width();
    const int room = lazy_->width() - 8;
    // Seven cells have six gaps between them. What remains after the fixed cells is shared by
    // source and target.
    const int others = checkWidth + triggerWidth_ + arrowWidth + warnWidth + editWidth + 6 * columnSpacing;
    const int shared = room - others;
    // With 600 shared, a widest target of 500 is held to 400 and the source gets 200 if its texts
    // need that much. A widest target of 300 leaves 300, of which a source needing 250 takes 250.
    // With 180 shared, that same target and six characters of 84, the split would leave 60, but
    // lowest raises it to 96.
    const int targets = std::min(toWanted_, shared * 2 / 3);
    // Not shown yet, the list has no width of its own to fit.
    const int lowest = !lazy_->isVisible() ? fromMinimum
                                           : std::clamp(shared - std::min(toWanted_, leastTargetWidth(UIType::body())), 1, fromMinimum);
    const int width = std::clamp(shared - targets, lowest, std::max(fromMinimum, fromHint_));
    // A new source width changes the heights of rows and may resize lazy_, which calls this again
    // through eventFilter. The width is then the same and the call ends here.
    if (width == fromWidth_) return;
    fromWidth_ = width;
    if (!madeRows) return;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (QWidget* w = lazy_->madeRow(i); w && !items_[i].header) {
            auto* row = static_cast<RuleRow*>(w);
            row->view.from->setFixedWidth(fromWidth_);
            // The source wraps differently at the new width, so the row has to report a new
            // height.
            row->updateGeometry();
        }
}

QWidget* RemapRuleList::makeItem(std::size_t i) {
    const Item& item = items_[i];
    if (!item.header) return makeRow(item.index, item.conditions);
    const RemapListing::Part& part = parts_[item.index];
    auto* header = new PartHeader(s_, part.group, s_.rulesModel.groupName(part.group, section_), part.count, item.index == 0,
                                  nullptr);
    // The group is copied into the handler because the click changes remapGroup, and the refresh
    // that follows replaces parts_.
    connect(header, &QAbstractButton::clicked, this, [this, g = part.group] { s_.rulesModel.remapGroup.set(g); });
    return header;
}

// Builds the widget for rows_[index] from the texts refresh prepared. The view lives in the widget
// and rows fetches it from there. Handlers that change rules hold copies of them, while the menus
// look their row up again by index.
QWidget* RemapRuleList::makeRow(std::size_t index, bool conditions) {
    auto* widget = new RuleRow;
    auto* inner = widget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 1);
    line->setSpacing(columnSpacing);
    RowView& v = widget->view;
    v.row = rows_[index].row;
    const RemapRow& row = v.row;
    const auto& rules = row.rules;
    // A run counts as on only if every rule in it is. With one of six off the box is empty, and a
    // click turns on all six.
    const bool on = std::all_of(rules.begin(), rules.end(), [](const RemapRule& r) { return r.enabled; });
    const std::string& fromText = fromTexts_[index];
    const std::string& toText = toTexts_[index];
    // The first warning found stands for the whole run.
    for (const RemapRule& r : rules)
        if ((v.warning = s_.rulesModel.remapWarning(r))) break;
    auto show = [this, index](QPoint global) {
        QMenu menu(this);
        fillMenu(menu, index);
        menu.exec(global);
    };
    const auto cellMargins = QMargins(0, 10, 0, 10);

    v.check = new ThemeCheckBox("", inner);
    v.check->setChecked(on);
    v.check->setAccessibleName(QString::fromStdString(L("%@ を %@ に", fromText, toText)));
    connect(v.check, &QAbstractButton::clicked, this, [this, rules](bool value) {
        RemapListing::setEnabled(s_.rulesModel, rules, value);
    });
    auto* checkCell = new QWidget(inner);
    auto* checkBox = new QHBoxLayout(checkCell);
    checkBox->setContentsMargins(cellMargins);
    checkBox->addWidget(v.check);
    line->addWidget(checkCell, 0, Qt::AlignTop);

    v.from = new ThemeLabel(fromText, UIType::body(), Theme::ink, inner);
    v.from->setContentsMargins(cellMargins);
    // Never cut: where the row has no room for the whole source on one line, it wraps between keys.
    v.from->setWordWrap(true);
    // The width current at this moment; fitColumns adjusts rows already made when it changes.
    v.from->setFixedWidth(fromWidth_);
    line->addWidget(v.from, 0, Qt::AlignTop | Qt::AlignLeft);
    menuOnRightClick(v.from, show);

    v.trigger = new ThemeLabel(texts_.of(rules.front()).trigger, UIType::note(), Theme::sub, inner);
    // Two pixels more at the top than the source, since the smaller type would otherwise sit
    // higher on the line.
    v.trigger->setContentsMargins(0, 12, 0, 10);
    v.trigger->setFixedWidth(triggerWidth_);
    line->addWidget(v.trigger, 0, Qt::AlignTop | Qt::AlignLeft);
    menuOnRightClick(v.trigger, show);

    auto* arrowCell = new QWidget(inner);
    auto* arrowBox = new QHBoxLayout(arrowCell);
    arrowBox->setContentsMargins(0, 12, 0, 10);
    auto* arrow = new MIcon("arrow_forward", arrowWidth, false, 400, arrowCell);
    arrow->setColor(Theme::sub.now());
    arrowBox->addWidget(arrow);
    line->addWidget(arrowCell, 0, Qt::AlignTop);

    // Created without a parent, as TargetCell takes over both labels. A row that is off shows its
    // target in the weaker colour.
    v.to = new ThemeLabel(toText, UIType::body(), on ? Theme::ink : Theme::sub, nullptr);
    v.to->setWordWrap(true);
    v.to->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (conditions)
        if (auto c = texts_.of(rules.front()).condition) v.condition = new ThemeLabel(*c, UIType::note(), Theme::sub, nullptr);
    auto* toCell = new TargetCell(v.to, v.condition, cellMargins, inner);
    // The one cell with a stretch, so it receives the width the fixed columns leave.
    line->addWidget(toCell, 1);
    menuOnRightClick(toCell, show);

    auto* warnCell = new QWidget(inner);
    // The width is fixed with or without an icon, so the edit buttons line up from row to row.
    warnCell->setFixedWidth(warnWidth);
    auto* warnBox = new QHBoxLayout(warnCell);
    warnBox->setContentsMargins(0, 12, 0, 10);
    if (v.warning) {
        auto* icon = new MIcon("warning", 16, false, 400, warnCell);
        icon->setColor(Theme::warn.now());
        icon->setToolTip(QString::fromStdString(*v.warning));
        icon->setAccessibleName(QString::fromStdString(*v.warning));
        warnBox->addWidget(icon);
    }
    line->addWidget(warnCell, 0, Qt::AlignTop);

    auto* editCell = new QWidget(inner);
    auto* editBox = new QHBoxLayout(editCell);
    editBox->setContentsMargins(0, 6, 0, 6);
    if (row.kind == RemapRow::Kind::one) {
        v.edit = new ActionButton(L("編集"), ActionKind::small,
                                  [this, rule = rules.front()] { s_.rulesModel.editingRule.set(rule); }, editCell);
    } else {
        auto* menuButton = new ActionButton(L("編集"), ActionKind::small, {}, editCell);
        menuButton->setToolTip(QString::fromStdString(L("どのキーを編集するかを選択します")));
        // The action is set after construction because it needs the button itself, to open the
        // menu at its lower left corner. A run has several rules and the editor takes one, so the
        // menu asks which.
        menuButton->setAction([this, menuButton, index] {
            QMenu menu(this);
            fillMenu(menu, index);
            menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
        });
        v.edit = menuButton;
    }
    editBox->addWidget(v.edit);
    line->addWidget(editCell, 0, Qt::AlignTop);
    return widget;
}

void RemapRuleList::fillMenu(QMenu& menu, std::size_t index) {
    // The index was taken when the row was made, and the list may be shorter by now.
    if (index >= rows_.size()) return;
    // A copy, and the actions hold rules by value: the list may be rebuilt while the menu is open,
    // and a choice must still act on the rules it named.
    const RemapRow row = rows_[index].row;
    if (row.kind == RemapRow::Kind::one) {
        connect(menu.addAction(QString::fromStdString(L("編集…"))), &QAction::triggered, this,
                [this, rule = row.rules.front()] { s_.rulesModel.editingRule.set(rule); });
        connect(menu.addAction(QString::fromStdString(L("削除…"))), &QAction::triggered, this,
                [this, rule = row.rules.front()] { confirmDelete({rule}); });
        return;
    }
    for (const RemapRule& r : row.rules)
        connect(menu.addAction(QString::fromStdString(L("%@ を編集…", texts_.of(r).from))), &QAction::triggered, this,
                [this, r] { s_.rulesModel.editingRule.set(r); });
    menu.addSeparator();
    // Deletes the run as a whole after a single question, while the entries above edit one rule at
    // a time.
    connect(menu.addAction(QString::fromStdString(L("%@件をまとめて削除…", std::to_string(row.rules.size())))),
            &QAction::triggered, this, [this, rules = row.rules] { confirmDelete(rules); });
}

void RemapRuleList::confirmDelete(const std::vector<RemapRule>& rules) {
    // Without a way to ask, nothing is deleted.
    if (rules.empty() || !s_.platform.dialogs) return;
    const platform::Alert alert = platform::Alert::confirmDestructive(RemapListing::deleteTitle(rules.size()), L("この操作は取り消せません。%@置いているときは、ほかの Mac からも削除されます。", Store::sharedIn()), L("削除"));
    // Only the answer 0 deletes; any other leaves the rules as they are. The list then updates
    // through its subscription to the rules.
    if (s_.platform.dialogs->alert(alert) == 0) RemapListing::remove(s_.rulesModel, rules);
}

} // namespace varnok
