/*
 * Shows the launcher's entries as a table with sortable columns, the enabled ones first and the
 * disabled ones under a heading of their own. refresh() splits and sorts the model's entries into
 * shown_, with onCount_ marking the border, and gives LazyRows functions that find, make and
 * update a row by its index. It runs after a change of the entries, the failed keys, the
 * permission, the pause or the sort order, which is kept in the user defaults. Rows change nothing
 * themselves: the check box asks the model to toggle, and a click publishes the entry for editing.
 */
#include "launcher/views/EntryList.h"

#include "launcher/LauncherModel.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "key-controls/KeyChip.h"
#include "launcher/EntryOrder.h"
#include "launcher/views/EntryMenu.h"
#include "look/AppIcons.h"
#include "look/LazyRows.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/RowHighlight.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace varnok {

namespace {

constexpr double arrowSize = 14, arrowGap = 2;

QFont semibold(QFont f) {
    f.setWeight(QFont::DemiBold);
    return f;
}

// The row's clickable part: the application, key, action and warning cells.
class RowBody : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves painting to its subclasses. This one draws nothing, since the labels
    // lying on it and the highlight of the row beneath provide the whole picture.
    void paintEvent(QPaintEvent*) override {}
};

// "無効" and the count of the switched-off entries, a row of the list.
class DisabledHeading : public QWidget {
public:
    explicit DisabledHeading(const std::string& count) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 18, 10, 4);
        row->setSpacing(6);
        row->addWidget(new ThemeLabel(L("無効"), semibold(UIType::note()), Theme::sub, this));
        count_ = new ThemeLabel(count, UIType::monoDigits(UIType::note()), Theme::sub, this);
        row->addWidget(count_);
        row->addStretch(1);
    }
    void setCount(const std::string& count) { count_->setText(count); }

private:
    ThemeLabel* count_;
};

// The heading shares one key space with the entries' ids; the leading control character keeps it
// apart from their text.
const char* const disabledHeadingKey = "\x01disabled";

} // namespace

// --- sort button ---------------------------------------------------------------------------------

SortButton::SortButton(std::string column, std::string title, QWidget* parent)
    : QAbstractButton(parent), column_(std::move(column)), title_(std::move(title)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(L("%@の順に並べ替える（もう一度押すと逆の順）", title_)));
    setAccessibleName(QString::fromStdString(L("%@で並べ替え", title_)));
    setText(QString::fromStdString(title_));
}

void SortButton::show(bool current, bool ascending) {
    current_ = current;
    ascending_ = ascending;
    // The current column is set in semibold and so needs more width; without this call the layout
    // would keep the size measured for the lighter font.
    updateGeometry();
    update();
}

QSize SortButton::sizeHint() const {
    const QFont f = current_ ? semibold(UIType::note()) : UIType::note();
    // Room for the arrow is included even when none is drawn, so only the font weight changes the
    // width. A title 40.2 wide gives 40.2 + 2 + 14 = 56.2, rounded up to 57, plus one spare pixel:
    // 58.
    const double w = QFontMetricsF(f).horizontalAdvance(QString::fromStdString(title_)) + arrowGap + arrowSize;
    return {int(std::ceil(w)) + 1, 20};
}

void SortButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = current_ ? semibold(UIType::note()) : UIType::note();
    p.setFont(f);
    p.setPen((current_ ? Theme::ink : Theme::sub).now());
    const QString t = QString::fromStdString(title_);
    const double tw = QFontMetricsF(f).horizontalAdvance(t);
    p.drawText(QRectF(0, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, t);
    if (current_)
        MIcon::paint(p, QRectF(tw + arrowGap, (height() - arrowSize) / 2, arrowSize, arrowSize),
                     ascending_ ? "arrow_upward" : "arrow_downward", arrowSize, false, 400, Theme::sub.now());
}

// --- row -----------------------------------------------------------------------------------------

EntryRow::EntryRow(const PaneServices& services, LaunchEntry entry, QWidget* parent)
    : QWidget(parent), s_(services), entry_(std::move(entry)) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(EntryList::columnGap);

    // The check box lies beside the clickable body rather than in it, so switching an entry on or
    // off does not also open it for editing.
    check_ = new ThemeCheckBox("", this);
    check_->setFixedWidth(EntryList::checkColumn);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        // Acts only when the box differs from the entry. The entry is passed as it was before the
        // click, with its old enabled state.
        if (on != entry_.enabled) s_.launcherModel().toggle(entry_);
    });

    body_ = new RowBody(this);
    body_->setCursor(Qt::PointingHandCursor);
    row->addWidget(body_, 1);
    // Only publishes a copy of the entry as the one under edit; the row opens no sheet itself.
    connect(body_, &QAbstractButton::clicked, this, [this] { s_.launcherModel().editing.set(entry_); });
    auto* cells = new QHBoxLayout(body_);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(EntryList::columnGap);

    auto* app = new QHBoxLayout;
    app->setSpacing(10);
    icon_ = new AppIconView(s_.platform.fileInfo, {}, 26, body_);
    title_ = new ThemeLabel("", UIType::body(), Theme::ink, body_);
    title_->setWordWrap(true);
    app->addWidget(icon_, 0, Qt::AlignVCenter);
    app->addWidget(title_, 1, Qt::AlignVCenter);
    cells->addLayout(app, 1);

    chip_ = new KeyChip(std::nullopt, TapKind::single, body_);
    // The chip varies in width with its key, so a cell of fixed width holds it and keeps the
    // following columns under their headers.
    auto* keyCell = new QWidget(body_);
    keyCell->setFixedWidth(EntryList::keyColumn);
    auto* keyLayout = new QHBoxLayout(keyCell);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->addWidget(chip_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    cells->addWidget(keyCell, 0);

    action_ = new ThemeLabel("", UIType::note(), Theme::sub, body_);
    action_->setWordWrap(true);
    action_->setFixedWidth(EntryList::actionColumn);
    cells->addWidget(action_, 0, Qt::AlignVCenter);

    warnIcon_ = new MIcon("warning", 18, true, 400, body_);
    warnIcon_->setFixedSize(EntryList::warnColumn, 18);
    cells->addWidget(warnIcon_, 0, Qt::AlignVCenter);

    // These widgets cover the body and would otherwise be the ones under the pointer; being
    // transparent to the mouse, they let clicks reach it. The warning icon is left out, because a
    // widget that ignores the mouse could not show its tooltip.
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_), static_cast<QWidget*>(chip_),
                       keyCell, static_cast<QWidget*>(action_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The warning icon is given a colour read at one moment, so a change of theme has to run
    // refresh() to read it again.
    themed_ = Theme::onChange([this] { refresh(); });
    refresh();
}

// Lets LazyRows keep this widget when the entry's contents change; everything shown is then
// derived again from the new copy.
void EntryRow::setEntry(const LaunchEntry& entry) {
    entry_ = entry;
    refresh();
}

void EntryRow::refresh() {
    const platform::Platform& p = s_.platform;
    const bool on = entry_.enabled;
    {
        // Setting the box from code would emit toggled; with the signals blocked, only the user's
        // clicks reach the handler that changes the model.
        const QSignalBlocker quiet(check_);
        check_->setChecked(on);
    }
    check_->setToolTip(QString::fromStdString(on ? L("外すと無効にします") : L("入れると有効にします")));
    check_->setAccessibleName(QString::fromStdString(L("%@を有効にする", entry_.title)));
    icon_->setPath(p.apps ? entry_.appURL(*p.apps) : std::filesystem::path(entry_.appPath));
    icon_->setOpacity(on ? 1 : 0.4);
    title_->setText(entry_.title);
    title_->setColor(on ? Theme::ink : Theme::sub);
    chip_->set(entry_.key, entry_.tap);
    chip_->setOpacity(on ? 1 : 0.5);
    action_->setText(entry_.actionText());
    // The warning is asked of the model at each refresh, not stored with the entry, so it can
    // change while the entry stays the same.
    warning_ = s_.launcherModel().warning(entry_).value_or("");
    // An icon without a warning is made transparent and not hidden: a hidden one would give up its
    // place in the layout, and the title column would grow in that row alone.
    warnIcon_->setColor(warning_.empty() ? QColor(Qt::transparent) : Theme::warn.now());
    warnIcon_->setToolTip(QString::fromStdString(warning_));
    warnIcon_->setAccessibleName(QString::fromStdString(warning_));
    update();
}

void EntryRow::fillMenu(QMenu& menu) const { EntryMenu::fill(menu, s_, entry_); }

void EntryRow::paintEvent(QPaintEvent*) {
    if (!hovering_) return;
    paintRowHighlight(*this);
}

void EntryRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void EntryRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

void EntryRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

// --- list ----------------------------------------------------------------------------------------

EntryList::EntryList(const PaneServices& services, QWidget* parent) : QWidget(parent), s_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    // The left margin of 22 is the list's 12 plus the row's own 10, which puts the header cells in
    // line with the cells below.
    header->setContentsMargins(22, 6, 22, 6);
    header->setSpacing(columnGap);
    // Takes up the width of a column that has no title, so that the titled ones start where the
    // rows' cells do.
    auto placeholder = [this](int w) {
        auto* b = new QWidget(this);
        b->setFixedSize(w, 1);
        return b;
    };
    header->addWidget(placeholder(checkColumn));
    struct Col {
        const char* id;
        std::string title;
        int width;
    };
    // A width of 0 marks the column that stretches; the other two are fixed to the widths the rows
    // use.
    const Col cols[] = {{"app", L("アプリ"), 0}, {"key", L("キー"), keyColumn}, {"action", L("動き"), actionColumn}};
    for (const Col& c : cols) {
        auto* b = new SortButton(c.id, c.title, this);
        connect(b, &QAbstractButton::clicked, this, [this, id = std::string(c.id)] { press(id); });
        sortButtons_.push_back(b);
        auto* cell = new QWidget(this);
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(b, 0, Qt::AlignLeft);
        l->addStretch(1);
        if (c.width) cell->setFixedWidth(c.width);
        header->addWidget(cell, c.width ? 0 : 1);
    }
    header->addWidget(placeholder(warnColumn));
    column->addLayout(header);

    // The scroll bar is shown permanently, so the rows keep their width, and with it their
    // alignment to the header, when the list grows past the visible height.
    auto* scroll = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    lazy_ = new LazyRows(*scroll);
    lazy_->setMargins(QMargins(12, 0, 12, 12));
    column->addWidget(scroll, 1);

    // The observers come after lazy_ is made, since refresh() ends by handing it the rows. The
    // kept watches hold the subscriptions for as long as the list exists.
    auto again = [this] { refresh(); };
    watches_.push_back(s_.launcherModel().entries.observe(again));
    watches_.push_back(s_.launcherModel().failedCombos.observe(again));
    watches_.push_back(s_.launcherModel().owner().accessibilityTrusted().observe(again));
    watches_.push_back(s_.launcherModel().owner().pausedFlag().observe(again));
    refresh();
}

// Both sort settings are read from the user defaults on each call, with no copy in the list.
// Without that service, or before a first choice, the default column and ascending order apply.
std::string EntryList::column() const {
    return s_.platform.defaults ? s_.platform.defaults->string(EntryOrder::columnKey).value_or(EntryOrder::defaultColumn)
                                : EntryOrder::defaultColumn;
}

bool EntryList::ascending() const {
    return s_.platform.defaults ? s_.platform.defaults->boolValue(EntryOrder::ascendingKey).value_or(true) : true;
}

void EntryList::press(const std::string& id) {
    if (!s_.platform.defaults) return;
    auto& d = *s_.platform.defaults;
    // With "app" ascending, a press on "key" sorts by key ascending and a second press turns it to
    // descending. Going back to "app" starts ascending again, as the direction is not remembered
    // per column.
    if (column() == id) {
        d.set(EntryOrder::ascendingKey, !ascending());
    } else {
        d.set(EntryOrder::columnKey, id);
        d.set(EntryOrder::ascendingKey, true);
    }
    refresh();
}

std::vector<EntryRow*> EntryList::rows() const {
    std::vector<EntryRow*> out;
    // Asks lazy_ for the row at each index, whereas madeRows() takes only the widgets that exist
    // already. The heading's index has no entry and is skipped, which is what makes the cast to
    // EntryRow valid.
    for (std::size_t i = 0; i < lazy_->count(); ++i)
        if (entryAt(i)) out.push_back(static_cast<EntryRow*>(lazy_->row(i)));
    return out;
}

std::vector<EntryRow*> EntryList::madeRows() const {
    std::vector<EntryRow*> out;
    for (std::size_t i = 0; i < lazy_->count(); ++i)
        if (QWidget* w = lazy_->madeRow(i); w && entryAt(i)) out.push_back(static_cast<EntryRow*>(w));
    return out;
}

// The disabled entries follow the enabled ones in shown_, so anything beyond onCount_ means there
// is at least one.
bool EntryList::showsDisabledSection() const { return shown_.size() > onCount_; }

std::string EntryList::disabledCount() const { return showsDisabledSection() ? disabledCount_ : std::string(); }

QSize EntryList::minimumSizeHint() const { return {0, 120}; }

// Maps a row index to an entry, allowing for the heading. With 3 enabled and 2 disabled entries,
// rows 0 to 2 are shown_[0] to shown_[2], row 3 is the heading and gives null, rows 4 and 5 are
// shown_[3] and shown_[4], and row 6 gives null. The pointer leads into shown_ and holds only
// until the next refresh().
const LaunchEntry* EntryList::entryAt(std::size_t index) const {
    if (index < onCount_) return &shown_[index];
    if (index == onCount_) return nullptr;
    return index - 1 < shown_.size() ? &shown_[index - 1] : nullptr;
}

QWidget* EntryList::makeRow(std::size_t index) {
    // Null is taken to mean the heading, so the index must lie below the row count given to lazy_.
    if (const LaunchEntry* e = entryAt(index)) return new EntryRow(s_, *e);
    return new DisabledHeading(disabledCount_);
}

void EntryList::refresh() {
    const std::string col = column();
    const bool up = ascending();
    // Each button is told the direction, but only the current one draws an arrow.
    for (SortButton* b : sortButtons_) b->show(b->column() == col, up);

    std::vector<LaunchEntry> on, off;
    // The two groups are sorted separately, so no sort order can move a disabled entry above an
    // enabled one.
    for (const LaunchEntry& e : s_.launcherModel().entries.get()) (e.enabled ? on : off).push_back(e);
    const std::string& locale = Localization::current().locale;
    on = EntryOrder::ordered(std::move(on), col, up, locale);
    off = EntryOrder::ordered(std::move(off), col, up, locale);
    // Has to be read before the list is moved into shown_, which leaves it without a dependable
    // size.
    onCount_ = on.size();
    disabledCount_ = off.empty() ? std::string() : L("%@件", std::to_string(off.size()));
    shown_ = std::move(on);
    shown_.insert(shown_.end(), std::make_move_iterator(off.begin()), std::make_move_iterator(off.end()));

    // Made rows stay the same widgets for the same ids; only their order and contents change.
    LazyRows::Rows rows;
    // The heading adds one row only when something is disabled: 3 enabled and 2 disabled entries
    // make 6 rows, 3 enabled alone make 3.
    rows.count = shown_.size() + (shown_.size() > onCount_ ? 1 : 0);
    // These functions read shown_, onCount_ and disabledCount_ through this whenever they are
    // called, not a snapshot. All three must therefore be up to date before setRows(), and must
    // change only together with a new call to it.
    rows.key = [this](std::size_t i) {
        const LaunchEntry* e = entryAt(i);
        return e ? e->id.string() : std::string(disabledHeadingKey);
    };
    rows.make = [this](std::size_t i) { return makeRow(i); };
    rows.update = [this](std::size_t i, QWidget* w) {
        // The key ties a widget to an entry's id or to the heading, so a reused widget is of the
        // type the cast expects.
        if (const LaunchEntry* e = entryAt(i)) static_cast<EntryRow*>(w)->setEntry(*e);
        else static_cast<DisabledHeading*>(w)->setCount(disabledCount_);
    };
    lazy_->setRows(std::move(rows));
}

} // namespace varnok
