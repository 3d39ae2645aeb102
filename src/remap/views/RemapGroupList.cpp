/*
 * Shows the rule groups as a column of rows under a search field, with a button that adds an
 * application. The state lives in RulesModel: typing sets remapSearch and a click on a row sets
 * remapGroup. The list observes both values and the rules themselves, and refresh() answers a
 * change by building the rows anew. Widgets therefore do not update one another directly, and a
 * row is a snapshot that is replaced, not changed.
 */
#include "remap/views/RemapGroupList.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/RowHighlight.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "remap/views/RemapListing.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// Empty for a group that is not an application, without an application directory, or when the
// directory finds no path. The icon then falls back to a glyph.
std::optional<std::filesystem::path> installedPath(const RemapServices& s, const RemapGroup& g) {
    if (g.kind != RemapGroup::Kind::app || !s.platform.apps) return std::nullopt;
    return s.platform.apps->applicationPath(g.bundleID);
}

} // namespace

RemapGroupIcon::RemapGroupIcon(const RemapServices& s, RemapGroup group, QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (auto path = installedPath(s, group)) {
        box->addWidget(new AppIconView(s.platform.fileInfo, *path, 18, this));
        // With the application's own icon in place no glyph is chosen, so glyph_ keeps its initial
        // value.
        return;
    }
    switch (group.kind) {
    case RemapGroup::Kind::all: glyph_ = "list"; break;
    case RemapGroup::Kind::everywhere: glyph_ = "public"; break;
    case RemapGroup::Kind::other:
    // An application without an installed path shares the glyph of the other group.
    case RemapGroup::Kind::app: glyph_ = "apps"; break;
    }
    auto* icon = new MIcon(glyph_, 18, false, 400, this);
    icon->setColor(Theme::sub.now());
    box->addWidget(icon);
}

// Title, counts and flags are worked out once here. They stay right because the list makes new
// rows whenever the rules, the group or the search changes.
RemapGroupRow::RemapGroupRow(const RemapServices& s, RemapGroup group, bool selected,
                             std::optional<RemapSection> section, QWidget* parent)
    : QAbstractButton(parent), s_(s), group_(std::move(group)), selected_(selected) {
    const RulesModel& m = s_.rulesModel;
    const auto rules = m.rulesIn(group_, section);
    const auto shown = std::count_if(rules.begin(), rules.end(), [&m](const RemapRule& r) { return m.matchesSearch(r); });
    // none_of is true for an empty range, so without the first test a group with no rules would
    // count as switched off and be greyed.
    allOff_ = !rules.empty() && std::none_of(rules.begin(), rules.end(), [](const RemapRule& r) { return r.enabled; });
    missing_ = group_.kind == RemapGroup::Kind::app && !RemapRule::installedName(group_.bundleID);
    const std::string title = m.groupName(group_, section);
    const bool searching = !m.remapSearch.get().empty();

    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(new RemapGroupIcon(s_, group_, this), 0, Qt::AlignVCenter);
    QFont font = UIType::body();
    if (selected_) font.setWeight(QFont::DemiBold);
    title_ = new ThemeLabel(title, font, titleColor(), this);
    title_->setWordWrap(true);
    // Room for two lines and 2 pixels: a line spacing of 16 gives 34. A longer name is cut off
    // there.
    title_->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
    // Mouse events pass through the label to the row, so that a click on the text also selects the
    // group.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title_, 1);
    if (missing_) {
        auto* warn = new MIcon("warning", 16, false, 400, this);
        warn->setColor(Theme::warn.now());
        warn->setToolTip(QString::fromStdString(L("このアプリはこの Mac にありません")));
        row->addWidget(warn);
    }
    row->addSpacing(4);
    // In a group of 12 rules with 3 matches this shows 3 during a search and 12 otherwise.
    count_ = new ThemeLabel(std::to_string(searching ? std::size_t(shown) : rules.size()),
                            UIType::monoDigits(UIType::note()), Theme::sub, this);
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(count_);
    setAccessibleName(QString::fromStdString(
        L("%@、%@件%@", title, std::to_string(rules.size()), missing_ ? L("、この Mac にありません") : std::string())));
    // Setting the group makes the list rebuild, which replaces this very row while its click is
    // still being handled. refresh() allows for that by deferring the deletion.
    connect(this, &QAbstractButton::clicked, this, [this] { s_.rulesModel.remapGroup.set(group_); });
}

std::string RemapGroupRow::title() const { return title_->text(); }
std::string RemapGroupRow::countText() const { return count_->text(); }

// Being switched off wins over being selected: such a row keeps the subdued colour, and the
// highlight and heavier font still mark the selection.
ColorPair RemapGroupRow::titleColor() const {
    if (allOff_) return Theme::sub;
    return selected_ ? Theme::accent : Theme::ink;
}

// Adds nothing for a group that is not an application, and contextMenuEvent() then opens no menu.
// The row only reports the wish through onRemove; asking and removing are up to the list.
void RemapGroupRow::fillMenu(QMenu& menu) {
    if (group_.kind != RemapGroup::Kind::app) return;
    QAction* remove = menu.addAction(QString::fromStdString(L("このアプリの割り当てをすべて削除…")));
    connect(remove, &QAction::triggered, this, [this] {
        if (onRemove) onRemove(group_.bundleID);
    });
}

// Draws the highlight alone, since the icon and labels are child widgets that paint themselves.
void RemapGroupRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    paintRowHighlight(*this);
}

void RemapGroupRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

namespace {

class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(18, 18);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(1, 1, 1, 1);
        auto* icon = new MIcon("close", 16, false, 400, this);
        icon->setColor(Theme::sub.now());
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(icon);
    }

protected:
    // QAbstractButton leaves painting to its subclasses, so an override is required. It is empty
    // because the icon is a child widget.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

RemapGroupList::RemapGroupList(const RemapServices& s, std::optional<RemapSection> section, QWidget* parent)
    : QWidget(parent), s_(s), section_(section) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    auto* glass = new MIcon("search", 16, false, 400, this);
    glass->setColor(Theme::sub.now());
    searchRow->addWidget(glass);
    search_ = new QLineEdit(this);
    search_->setFont(UIType::body());
    search_->setPlaceholderText(QString::fromStdString(L("キー・動作・アプリで検索")));
    search_->setAccessibleName(QString::fromStdString(L("割り当てを検索")));
    {
        QPalette pal = search_->palette();
        QColor ph = Theme::ink.now();
        ph.setAlphaF(0.3);
        pal.setColor(QPalette::PlaceholderText, ph);
        search_->setPalette(pal);
    }
    search_->setText(QString::fromStdString(s_.rulesModel.remapSearch.get()));
    // textEdited is sent for the user's typing and not for setText(), so the text that refresh()
    // puts in the field does not go back to the model.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { s_.rulesModel.remapSearch.set(t.toStdString()); });
    searchRow->addWidget(search_, 1);
    clear_ = new ClearButton(this);
    clear_->setToolTip(QString::fromStdString(L("検索を消去")));
    clear_->setAccessibleName(QString::fromStdString(L("検索を消去")));
    // Only the model is cleared. The observer then empties the field and hides this button.
    connect(clear_, &QAbstractButton::clicked, this, [this] { s_.rulesModel.remapSearch.set(""); });
    searchRow->addWidget(clear_);
    column->addLayout(searchRow);
    inputFocusRing(search_);

    auto* scroll = plainScrollArea(this);
    scroll->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(inner);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    // The stretch stays the last item and pushes the rows to the top; refresh() inserts them in
    // front of it.
    rowsLayout_->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    add_ = new ActionButton("add_circle", L("アプリを追加…"), ActionKind::sub, [this] { s_.rulesModel.addAppForRemap(); }, this);
    add_->setToolTip(QString::fromStdString(L("アプリを選ぶと、そのアプリだけで効く割り当てを作る画面が開きます")));
    column->addWidget(add_, 0, Qt::AlignLeft);

    auto again = [this] { refresh(); };
    // The callback captures this, so the subscriptions are kept in a member and must not outlive
    // the list.
    watches_.push_back(s_.rulesModel.rules.observe(again));
    watches_.push_back(s_.rulesModel.remapGroup.observe(again));
    watches_.push_back(s_.rulesModel.remapSearch.observe(again));
    refresh();
}

QSize RemapGroupList::sizeHint() const { return {width, QWidget::sizeHint().height()}; }

void RemapGroupList::refresh() {
    const std::string& text = s_.rulesModel.remapSearch.get();
    // Text the user has just typed comes back here through the observer. Setting it again would
    // move the cursor to the end, so the field is written only when it differs.
    if (search_->text().toStdString() != text) search_->setText(QString::fromStdString(text));
    clear_->setVisible(!text.empty());

    for (RemapGroupRow* r : rows_) {
        rowsLayout_->removeWidget(r);
        r->hide();
        // A refresh can start from a row's own click or menu, so the old rows are hidden at once
        // and deleted later from the event loop.
        r->deleteLater();
    }
    rows_.clear();
    // The highlight sits on the group the page shows, never on one the list lacks.
    const RemapGroup shown = RemapListing::shownGroup(s_.rulesModel, section_);
    int at = 0;
    for (const RemapGroup& g : s_.rulesModel.remapGroups(section_)) {
        auto* row = new RemapGroupRow(s_, g, g == shown, section_, rowsLayout_->parentWidget());
        row->onRemove = [this](const std::string& id) { confirmRemove(id); };
        // Counting up from 0 keeps the model's order and leaves the stretch behind the last row.
        rowsLayout_->insertWidget(at++, row);
        rows_.push_back(row);
    }
}

std::string RemapGroupList::removeTitle(const std::string& bundleID) const {
    return L("「%@」の割り当てをすべて削除しますか？", s_.rulesModel.groupName(RemapGroup::app(bundleID)));
}

// No section is passed here or to removeApp(), so the number is not narrowed to the section this
// list shows.
std::string RemapGroupList::removeMessage(const std::string& bundleID) const {
    return L("%@件の割り当てから、このアプリを外します。ほかのアプリにも効く割り当ては、このアプリだけを外して残します。この操作は取り消せません。",
             std::to_string(s_.rulesModel.rulesIn(RemapGroup::app(bundleID)).size()));
}

void RemapGroupList::confirmRemove(const std::string& bundleID) {
    if (!s_.platform.dialogs) return;
    const platform::Alert alert = platform::Alert::confirmDestructive(removeTitle(bundleID), removeMessage(bundleID), L("削除"));
    // Only the answer 0 removes. The rows need no update here, as the change to the rules reaches
    // refresh() through its observer.
    if (s_.platform.dialogs->alert(alert) == 0) s_.rulesModel.removeApp(bundleID);
}

} // namespace varnok
