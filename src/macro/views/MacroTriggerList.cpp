/*
 * Shows a macro's triggers as cards and lets the user add, edit and remove them. The bound list is
 * the only source: an edit reads it whole, changes the entry with the card's id, writes it back
 * and calls refresh(), which takes a new snapshot in shown_ and passes it to LazyRows. The add
 * menu works through the shared MenuActions, where each item finds its action by index, and ends
 * in append().
 */
#include "macro/views/MacroTriggerList.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/LazyRows.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroTriggerCenter.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

using Kind = MacroTrigger::Kind;

MenuActions& MenuActions::shared() {
    static MenuActions instance;
    return instance;
}

void MenuActions::fire(QAction* item) {
    // A null item, data that is not a number and an index outside the list are all ignored. So is
    // an empty function, below.
    if (!item) return;
    bool ok = false;
    const int tag = item->data().toInt(&ok);
    if (!ok || tag < 0 || tag >= int(actions.size())) return;
    // A copy: the action may open the next menu, which replaces the list.
    auto action = actions[std::size_t(tag)];
    if (action) action();
}

MacroTriggerList::MacroTriggerList(Binding<std::vector<MacroTrigger>> triggers, std::vector<Macro> others,
                                   TriggerListServices services, QWidget* parent)
    : QWidget(parent), triggers_(std::move(triggers)), others_(std::move(others)), s_(std::move(services)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new ThemeLabel(L("ほかの動かし方"), UIType::bodyBold(), Theme::ink, header));
    h->addStretch(1);
    h->addSpacing(8);
    auto* add = new ActionButton("add", L("動かし方を追加"), ActionKind::small, [this] { addMenu(); }, header);
    add->setToolTip(QString::fromStdString(L("時刻・アプリ・フォルダ・起動・スリープから戻ったとき・略語・メニューバーから動かす")));
    h->addWidget(add);
    column_->addWidget(header);
    explanation_ = new ThemeLabel(
        L("キーとパレットのほかに、決めた時刻・アプリを開いたとき・フォルダにファイルが入ったとき・Mac の起動・スリープから戻ったとき・略語・メニューバーから動かせます。"),
        UIType::note(), Theme::sub, this);
    explanation_->setWordWrap(true);
    column_->addWidget(explanation_);
    lazy_ = new LazyRows(this);
    lazy_->setSpacing(8);
    column_->addWidget(lazy_);
    refresh();
}

std::optional<std::string> MacroTriggerList::noticeFor(const MacroTrigger& t, const std::vector<MacroTrigger>& all) const {
    return MacroTriggerCenter::abbrNotice(t, all, others_, s_.machine);
}

void MacroTriggerList::refresh() {
    // The callbacks below look entries up by index in this snapshot, so the count and the indexes
    // agree until the next refresh.
    shown_ = triggers_.get();
    explanation_->setVisible(shown_.empty());
    lazy_->setVisible(!shown_.empty());
    // Cards are kept by id, so a card being typed in survives a change of the others.
    LazyRows::Rows rows;
    rows.count = shown_.size();
    rows.key = [this](std::size_t i) { return shown_[i].id.string(); };
    rows.make = [this](std::size_t i) { return makeCard(i); };
    // A card that is kept still needs its notice worked out again, because the notice depends on
    // the other triggers too and not just on its own.
    rows.update = [this](std::size_t i, QWidget* card) {
        static_cast<TriggerRow*>(card)->refresh(noticeFor(shown_[i], shown_));
    };
    lazy_->setRows(std::move(rows));
}

TriggerRow* MacroTriggerList::makeCard(std::size_t index) {
    // The closures hold the id and not the index, because positions shift: when the first of three
    // triggers is removed, the third moves from index 2 to 1.
    const Uuid id = shown_[index].id;
    Binding<MacroTrigger> one{
        [this, id] {
            for (const MacroTrigger& x : triggers_.get())
                if (x.id == id) return x;
            // A card can still be asked for its value after its trigger has left the list; it then
            // gets a default trigger.
            return MacroTrigger{};
        },
        [this, id](const MacroTrigger& changed) {
            // The change is made in a copy and written back as a whole list. If the id is no
            // longer there, the list goes back with the same entries.
            auto list = triggers_.get();
            for (MacroTrigger& x : list)
                if (x.id == id) x = changed;
            triggers_.set(list);
            refresh();
        }};
    auto remove = [this, id] {
        auto list = triggers_.get();
        std::erase_if(list, [&](const MacroTrigger& x) { return x.id == id; });
        triggers_.set(list);
        refresh();
    };
    auto* card = new TriggerRow(std::move(one), noticeFor(shown_[index], shown_), std::move(remove), s_, lazy_);
    card->refresh(noticeFor(shown_[index], shown_));
    return card;
}

// Filling the list asks LazyRows for every row, which makes the missing ones. The returned
// reference is to a cache that the next call clears and fills again.
const std::vector<TriggerRow*>& MacroTriggerList::cards() const {
    cards_.clear();
    for (std::size_t i = 0; i < lazy_->count(); ++i) cards_.push_back(static_cast<TriggerRow*>(lazy_->row(i)));
    return cards_;
}

std::size_t MacroTriggerList::madeCardCount() const { return lazy_->madeCount(); }

void MacroTriggerList::append(Kind kind) {
    auto list = triggers_.get();
    list.push_back(MacroTrigger::make(kind, s_.machine));
    triggers_.set(list);
    refresh();
}

std::unique_ptr<QMenu> MacroTriggerList::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    MenuActions& target = MenuActions::shared();
    // The list is shared, so building a menu drops the actions of the one built before. Its items
    // should not be fired after this point.
    target.actions.clear();
    const std::vector<MacroTrigger> now = triggers_.get();
    for (Kind kind : {Kind::time, Kind::app, Kind::folder, Kind::start, Kind::wake, Kind::abbr, Kind::menubar}) {
        QAction* item = menu->addAction(QString::fromStdString(label(kind)));
        // The index is taken before this item's action is pushed, so it is the place the action is
        // about to get: 0 for the time item, 6 for the menu bar item.
        item->setData(int(target.actions.size()));
        item->setProperty("kind", QString::fromStdString(std::string(caseName(kind))));
        // These three kinds may appear once per macro. With a start trigger in the list its item
        // is greyed out, while a second time trigger can still be added.
        const bool single = kind == Kind::start || kind == Kind::wake || kind == Kind::menubar;
        item->setEnabled(!single || std::none_of(now.begin(), now.end(), [&](const MacroTrigger& t) { return t.kind == kind; }));
        // Pushed for disabled items as well, so the indexes stay in step. The action captures this
        // list widget, which must still exist when the item fires.
        target.actions.push_back([this, kind] { append(kind); });
        QObject::connect(item, &QAction::triggered, item, [item] { MenuActions::shared().fire(item); });
    }
    return menu;
}

void MacroTriggerList::addMenu() {
    auto menu = buildMenu();
    // exec() returns only when the menu has closed, so the local owner keeps it alive for as long
    // as it is open.
    menu->exec(QCursor::pos());
}

} // namespace varnok
