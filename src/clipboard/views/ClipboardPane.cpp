/*
 * Builds the settings page of the clipboard history: the switch, the picker's key, the limits, the
 * ignored apps and the newest entries. Controls write to the feature switch or to the history, and
 * the observers set up at the end of the constructor bring changes back to the widgets, wherever
 * they were made. The ignored apps are rebuilt as a whole, while history rows are made by LazyRows
 * from a copy of the entries. Buttons in both lists carry a row index, which is looked up when
 * they are clicked.
 */
#include "clipboard/views/ClipboardPane.h"

#include "look/AppPicker.h"
#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardRelative.h"
#include "key-controls/KeysInactiveNote.h"
#include "key-controls/RuleKeyField.h"
#include "keyboard/FeatureSwitch.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/Binding.h"
#include "key-controls/KeyRecorderField.h"
#include "look/LazyRows.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/FileInfo.h"
#include "remap/RulesModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::line.now()); }
};

// The feature's switch.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(38, 22);
        setCursor(Qt::PointingHandCursor);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 11, 11);
        p.fillPath(track, isChecked() ? Theme::accent.now() : Theme::line.now());
        // The knob is 18 wide and keeps 2 from either end: switched on it starts at 38 - 20 = 18
        // and ends at 36.
        const double x = isChecked() ? width() - 20 : 2;
        p.setBrush(isChecked() ? Theme::accentInk.now() : Theme::ground.now());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, 2, 18, 18));
    }
};

// A row's delete button: the icon alone, filled under the pointer.
class IconButton : public QAbstractButton {
public:
    // The icon name is kept as a pointer and not copied, so it must outlive the button; the
    // callers here pass string literals.
    IconButton(const char* icon, const std::string& tip, const std::string& label, QWidget* parent)
        : QAbstractButton(parent), icon_(icon) {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(tip));
        setAccessibleName(QString::fromStdString(label));
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent relies on that
        // to draw and remove the fill.
        setAttribute(Qt::WA_Hover);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
            p.fillPath(path, Theme::hover.now());
        }
        MIcon::paint(p, QRectF(rect()), icon_, 18, false, 400, Theme::sub.now());
    }
private:
    const char* icon_;
};

// One line that ends in "…" where it does not fit.
class Elided : public QWidget {
public:
    Elided(std::string text, QFont font, ColorPair color, QWidget* parent)
        : QWidget(parent), text_(QString::fromStdString(std::move(text)).simplified()), font_(font), color_(color) {
        // The size hint asks for the full text, but this small minimum lets the layout squeeze the
        // line, and paintEvent then shortens the text to the width it got.
        setMinimumWidth(40);
        setFixedHeight(QFontMetrics(font_).height() + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {QFontMetrics(font_).horizontalAdvance(text_), height()}; }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(color_.now());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width()));
    }
private:
    QString text_;
    QFont font_;
    ColorPair color_;
};

ThemeLabel* noteLabel(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    return l;
}

// Returns the inner column for the caller to fill below the heading. titleLabel is for a heading
// whose text changes later, as the history's does with its count.
QVBoxLayout* section(QVBoxLayout* into, QWidget* parent, const std::string& title, ThemeLabel** titleLabel = nullptr) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new ThemeLabel(title, UIType::bodyBold(), Theme::ink, box);
    column->addWidget(heading);
    if (titleLabel) *titleLabel = heading;
    into->addWidget(box);
    return column;
}

// Taking an item out of a layout deletes neither the item nor its widget, so both are handled
// here. The widget goes by deleteLater because a row's own delete button can lead here while its
// click is still being delivered. Widgets inside a nested layout are not reached, so rows must be
// added as widgets.
void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

} // namespace

// 7, 30 and 90 have wording of their own; another number is written out, so 14 gives "14日".
std::string ClipboardPane::daysLabel(std::int64_t days) {
    if (days == 7) return L("1週間");
    if (days == 30) return L("1か月");
    if (days == 90) return L("3か月");
    return L("%@日", std::to_string(days));
}

std::string ClipboardPane::appName(const std::string& displayName) { return withoutAppSuffix(displayName); }

KeyRecorderField* makeClipboardKeyRow(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                                      QWidget* parent) {
    // The first function reads the clipboard's rules from the model at each call, through a
    // reference, so the model must outlive the field. The second makes a rule whose key is still
    // unset, triggered by a press and aimed at the clipboard.
    auto links = ruleFieldLinks(services, taps, caps, [&rules = services.rulesModel()] { return rules.clipboardKeys(); }, [] {
        RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press,
                                         RemapTarget::make(RemapTargetKind::clipboard));
        rule.anySide = true;
        return rule;
    });
    return new KeyRecorderField(std::move(links), KeyRecorderField::defaultWidth, parent);
}

// The order matters: the widgets are made first, then the switch gets its value, then the
// observers are added, and the two refreshes at the end fill the lists through members that exist
// by then.
ClipboardPane::ClipboardPane(Services services, QWidget* parent) : QWidget(parent), s_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 16, 24, 16);
    headerRow->setSpacing(24);
    headerRow->addWidget(new ThemeLabel(L("クリップボード"), UIType::heading(), Theme::ink, header));
    headerRow->addStretch(1);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(8);
    toggleRow->addWidget(new ThemeLabel(L("コピーしたものを覚える"), UIType::body(), Theme::ink, header));
    toggle_ = new Switch(header);
    toggle_->setAccessibleName(QString::fromStdString(L("コピーしたものを覚える")));
    toggleRow->addWidget(toggle_);
    headerRow->addLayout(toggleRow);
    column->addWidget(header);
    column->addWidget(new Rule(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(720);
    pageRow->addWidget(content, 1);
    pageRow->addStretch(0);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);

    QVBoxLayout* keys = section(stack, content, L("小窓を出すキー"));
    keys->addWidget(noteLabel(L("キーで履歴の小窓を出します。打って絞り込み、return で貼る、⌘C でコピー、esc で閉じます。"), content));
    // The note may be null, in which case nothing is added to the section.
    if (ThemeLabel* inactive = keysInactiveNote(s_.keysAct, content, true)) keys->addWidget(inactive);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    keyField_ = makeClipboardKeyRow(s_.pane, s_.taps, s_.caps, content);
    keyRow->addWidget(keyField_);
    keyRow->addStretch(1);
    keys->addLayout(keyRow);

    QVBoxLayout* keep = section(stack, content, L("残す期間と件数"));
    keep->addWidget(noteLabel(
        L("これより古いもの・多いものは、古いものから消します。履歴はこの Mac だけに置き、ほかの Mac とはそろえません。"), content));
    auto* choices = new QHBoxLayout;
    choices->setSpacing(24);
    ClipboardHistory& history = s_.history;
    std::vector<std::pair<std::int64_t, std::string>> dayOptions, countOptions;
    for (std::int64_t d : ClipboardSettings::daysChoices) dayOptions.emplace_back(d, daysLabel(d));
    for (std::int64_t n : ClipboardSettings::countChoices) countOptions.emplace_back(n, L("%@件", std::to_string(n)));
    // The choices hold no value of their own to keep in step: the binding reads the settings when
    // asked and writes through modify. The name history refers to the history itself and not to a
    // local object, so the captures stay valid after the constructor returns.
    auto* days = new SegmentedChoice<std::int64_t>(
        dayOptions, Binding<std::int64_t>{[&history] { return history.settings->days; },
                                          [&history](const std::int64_t& v) {
                                              history.settings.modify([v](ClipboardSettings& s) { s.days = v; });
                                          }},
        content);
    auto* count = new SegmentedChoice<std::int64_t>(
        countOptions, Binding<std::int64_t>{[&history] { return history.settings->maxCount; },
                                            [&history](const std::int64_t& v) {
                                                history.settings.modify([v](ClipboardSettings& s) { s.maxCount = v; });
                                            }},
        content);
    choices->addWidget(days);
    choices->addWidget(count);
    choices->addStretch(1);
    keep->addLayout(choices);

    QVBoxLayout* ignored = section(stack, content, L("覚えないアプリ"));
    ignored->addWidget(noteLabel(L("このアプリでコピーしたものは覚えません。パスワードを扱うアプリが隠す印を付けたものは、ここに入れなくても覚えません。"),
                                 content));
    // Filled by refreshIgnored, which takes the parent for its rows from this layout. It therefore
    // has to be added to the section before the first refresh.
    ignoredList_ = new QVBoxLayout;
    ignoredList_->setSpacing(4);
    ignored->addLayout(ignoredList_);
    auto* add = new ActionButton("add_circle", L("アプリを追加…"), ActionKind::raised, [this] { addIgnored(); }, content);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    ignored->addLayout(addRow);

    // The title stays empty until refreshHistory writes it with the number of entries.
    historySection_ = section(stack, content, std::string(), &historyTitle_);
    skipNote_ = noteLabel("", content);
    emptyNote_ = noteLabel(L("まだ何もコピーしていません"), content);
    rowsBox_ = new LazyRows(content);
    moreNote_ = noteLabel(L("新しい50件を出しています。ほかは小窓で絞り込んでください。"), content);
    clear_ = new ActionButton(L("履歴をすべて削除…"), ActionKind::stop, [this] { confirmClearAll(); }, content);
    // The notes keep fixed places around the rows; refreshHistory shows or hides them and does not
    // add or remove them.
    historySection_->addWidget(skipNote_);
    historySection_->addWidget(emptyNote_);
    historySection_->addWidget(rowsBox_);
    historySection_->addWidget(moreNote_);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(clear_);
    clearRow->addStretch(1);
    historySection_->addLayout(clearRow);
    // Takes up the spare height, so the sections stay together at the top.
    stack->addStretch(1);

    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    on_ = s_.switches.enabled(Feature::clipboard);
    // Set before the signal is connected, so showing the stored value does not count as a change
    // by the user.
    toggle_->setChecked(on_);
    QObject::connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) {
        // on_ holds the last value known to be stored. followSwitch updates it before it moves the
        // switch, so the signal raised that way stops here and is not written back.
        if (on == on_) return;
        on_ = on;
        s_.switches.set(Feature::clipboard, on);
    });
    watches_.push_back(s_.notifications.addObserver(FeatureSwitch::changed, [this](const auto&) { followSwitch(); }));
    watches_.push_back(s_.history.items.observe([this] { refreshHistory(); }));
    watches_.push_back(s_.history.lastSkip.observe([this] { refreshHistory(); }));
    // Runs for changes made on this page as well as elsewhere, so the buttons that edit the
    // ignored list only change the settings and leave the redrawing to this observer.
    watches_.push_back(s_.history.settings.observe([this, days, count] {
        refreshIgnored();
        days->refresh();
        count->refresh();
    }));
    refreshIgnored();
    refreshHistory();
}

ClipboardPane::~ClipboardPane() = default;

// Called when the feature switch reports a change, including one this page has just made; then the
// values already agree and nothing moves.
void ClipboardPane::followSwitch() {
    const bool on = s_.switches.enabled(Feature::clipboard);
    on_ = on;
    if (toggle_->isChecked() != on) toggle_->setChecked(on);
}

bool ClipboardPane::switchOn() const { return toggle_->isChecked(); }
// Goes through the same toggled signal as a click, so it also stores the new value.
void ClipboardPane::setSwitch(bool on) { toggle_->setChecked(on); }

// Rebuilds the rows from the settings and keeps their names in ignoredShown_ in the same order.
// Without an app directory no path is found and the list stays empty.
void ClipboardPane::refreshIgnored() {
    clear(ignoredList_);
    ignoredShown_.clear();
    QWidget* parent = ignoredList_->parentWidget();
    for (const std::string& id : s_.history.settings->ignoredApps) {
        // Those not on this Mac stay in the list unseen.
        const auto path = s_.apps ? s_.apps->applicationPath(id) : std::nullopt;
        if (!path) continue;
        // Without file information the name comes from the last part of the path; appName then
        // drops the app suffix in both cases.
        const std::string name = appName(s_.files ? s_.files->displayName(*path) : path->filename().string());
        ignoredShown_.push_back(name);
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new AppIconView(s_.files, *path, 18, row));
        line->addWidget(new ThemeLabel(name, UIType::body(), Theme::ink, row));
        line->addStretch(1);
        // Counts the rows shown and not the stored ids. If A, B and C are stored and B is not
        // installed, C gets index 1.
        const std::size_t index = ignoredShown_.size() - 1;
        auto* remove = new IconButton("delete", L("この行を削除"), L("削除"), row);
        QObject::connect(remove, &QAbstractButton::clicked, this, [this, index] { removeIgnored(index); });
        line->addWidget(remove);
        ignoredList_->addWidget(row);
    }
}

// Repeats the filter of refreshIgnored to turn a row back into its id: with A, B and C stored and
// B not installed, the ids are A and C, and row 1 is C. The two filters must stay alike, or a
// button would remove another app.
void ClipboardPane::removeIgnored(std::size_t row) {
    // Rows follow the stored list, doubles included.
    std::vector<std::string> rowsIDs;
    for (const std::string& id : s_.history.settings->ignoredApps)
        if (s_.apps && s_.apps->applicationPath(id)) rowsIDs.push_back(id);
    if (row >= rowsIDs.size()) return;
    const std::string id = rowsIDs[row];
    // Erases by value, so an id that is stored twice goes with both its rows at once.
    s_.history.settings.modify([&id](ClipboardSettings& s) { std::erase(s.ignoredApps, id); });
}

// Takes the first app chosen. A cancelled dialog, an app without a bundle identifier or one
// already listed leaves the settings untouched.
void ClipboardPane::addIgnored() {
    const auto chosen = AppPicker::choose(s_.dialogs, s_.apps, s_.files, L("選択"));
    if (!chosen || chosen->empty() || !s_.files) return;
    const auto id = s_.files->bundleIdentifier(chosen->front());
    if (!id || id->empty()) return;
    if (platform::listsApp(s_.history.settings->ignoredApps, *id)) return;
    s_.history.settings.modify([&id](ClipboardSettings& s) { s.ignoredApps.push_back(*id); });
}

// Asks nothing when the history is empty or there is no way to show a dialog, so the history is
// not cleared unasked.
void ClipboardPane::confirmClearAll() {
    if (s_.history.items->empty() || !s_.dialogs) return;
    const platform::Alert alert = platform::Alert::confirmDestructive(L("クリップボードの履歴をすべて削除しますか？"), L("%@件を削除します。この操作は取り消せません。", std::to_string(s_.history.items->size())), L("すべて削除"));
    // Just the answer 0 counts as consent; other answers leave the history as it is.
    if (s_.dialogs->alert(alert) == 0) s_.history.clearAll();
}

// Brings the title, the notes, the button and the rows in line with the history. It runs after
// changes of the entries and of the last skip, so a note about a skipped copy disappears once
// lastSkip is empty again.
void ClipboardPane::refreshHistory() {
    const std::vector<ClipItem>& items = s_.history.items.get();
    historyTitle_->setText(L("履歴（%@件）", std::to_string(items.size())));
    const auto& skip = s_.history.lastSkip.get();
    skipNote_->setText(skip ? L("最後にコピーしたものは覚えていません（%@）", *skip) : std::string());
    skipNote_->setVisible(skip.has_value());
    emptyNote_->setVisible(items.empty());
    moreNote_->setVisible(items.size() > std::size_t(shownItems));
    clear_->setEnabled(!items.empty());

    // The shorter of the two lengths keeps the end inside the list: with 3 entries, 3 are copied.
    // Row indexes refer to this copy until the next refresh.
    historyShown_.assign(items.begin(), items.begin() + std::min<std::size_t>(items.size(), shownItems));
    // Rows are made again for every change of the history, as they come into view.
    ++historyGeneration_;
    LazyRows::Rows rows;
    rows.count = historyShown_.size();
    // The generation makes keys from before a change differ from those after it: row 0 goes from
    // "4:0" to "5:0". With the index alone, a row made for an old entry would look the same as the
    // one now in its place.
    rows.key = [this](std::size_t i) { return std::to_string(historyGeneration_) + ":" + std::to_string(i); };
    rows.make = [this](std::size_t i) { return makeHistoryRow(i); };
    rowsBox_->setRows(std::move(rows));
    rowsBox_->setVisible(!historyShown_.empty());
}

// Builds one row when LazyRows asks for it. The index must lie inside historyShown_, and the
// widget is returned without a parent for the caller to place.
QWidget* ClipboardPane::makeHistoryRow(std::size_t i) {
    const ClipItem& item = historyShown_[i];
    auto* row = new QWidget;
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    auto* icon = new MIcon(item.kind == ClipItem::Kind::image ? "image" : "text_snippet", 16, false, 400, row);
    icon->setColor(Theme::sub.now());
    line->addWidget(icon);
    line->addWidget(new Elided(item.title(), UIType::body(), Theme::ink, row), 1);
    line->addSpacing(8);
    const std::string date = ClipboardRelative::full(item.at);
    // An entry with a known app reads "app・date"; without one the date stands alone.
    auto* meta = new ThemeLabel(item.app ? *item.app + "・" + date : date, UIType::monoDigits(UIType::note()),
                                Theme::sub, row);
    // Keeps the app and date at their full width, so in a narrow window it is the title, which has
    // the stretch, that gets shortened.
    meta->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(meta);
    auto* remove = new IconButton("delete", L("この行を削除"), L("削除"), row);
    // The button remembers the index and not the entry, so the entry is looked up in historyShown_
    // at the time of the click.
    QObject::connect(remove, &QAbstractButton::clicked, this, [this, i] { deleteRow(i); });
    line->addWidget(remove);
    lines->addLayout(line);
    lines->addWidget(new Rule(row));
    return row;
}

void ClipboardPane::deleteRow(std::size_t row) {
    // An index past the end of the present list is ignored.
    if (row < historyShown_.size()) s_.history.deleteItem(historyShown_[row]);
}

std::string ClipboardPane::historyTitle() const { return historyTitle_->text(); }

// Lists the titles of the entries on offer, whether or not their widgets exist yet;
// madeHistoryRows counts the widgets that were really made.
std::vector<std::string> ClipboardPane::historyRows() const {
    std::vector<std::string> out;
    for (const ClipItem& item : historyShown_) out.push_back(item.title());
    return out;
}

std::size_t ClipboardPane::madeHistoryRows() const { return rowsBox_->madeCount(); }

std::vector<std::string> ClipboardPane::ignoredRows() const { return ignoredShown_; }

std::vector<std::string> ClipboardPane::notes() const {
    std::vector<std::string> out;
    // isHidden looks at the label's own state, so the answer is right even while the page itself
    // is not on screen; isVisible would then be false for the lot.
    for (const ThemeLabel* l : {skipNote_, emptyNote_, moreNote_})
        if (!l->isHidden()) out.push_back(l->text());
    return out;
}

bool ClipboardPane::clearEnabled() const { return clear_->isEnabled(); }

} // namespace varnok
