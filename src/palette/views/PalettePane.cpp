/*
 * Builds the settings page for palettes: a toolbar above either a short message, when there are no
 * palettes, or three columns with the palette list, the selected palette's items, and its preview
 * with options. The model is the shared state: user actions write to it or put a value under edit,
 * and the observers set up in the constructor run refresh(), which reads everything again and
 * swaps or refills the content. List rows are rebuilt on each refresh and call back into the pane
 * for naming, deleting and selecting. The place setting is kept in the user defaults instead, so
 * changing it refreshes the options directly.
 */
#include "palette/views/PalettePane.h"

#include "palette/PaletteModel.h"
#include "base/L10n.h"
#include "key-controls/KeysInactiveNote.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/ActionButton.h"
#include "request-controls/AddSettingButton.h"
#include "request-controls/SettingDraftHost.h"
#include "look/ChoiceTiles.h"
#include "look/DiscardLater.h"
#include "look/NameSheet.h"
#include "look/LazyRows.h"
#include "look/PlainScroll.h"
#include "look/RowHighlight.h"
#include "look/Stacks.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/ThemeRule.h"
#include "look/UIType.h"
#include "palette/PalettePlacement.h"
#include "palette/views/PaletteItemList.h"
#include "palette/views/PaletteItemSheet.h"
#include "palette/views/PalettePreview.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "settings/Feature.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace varnok {

namespace {

// Labels stay on one line by default, so longer sentences and palette names come through here to
// wrap within their column.
ThemeLabel* wrapped(const std::string& text, QFont font, ColorPair color, QWidget* parent) {
    auto* label = new ThemeLabel(text, std::move(font), color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// --- the pane -------------------------------------------------------------------------------------

PalettePane::PalettePane(const PaneServices& services, RuleSheet ruleSheet, QWidget* parent)
    : QWidget(parent),
      s_(services),
      model_(s_.paletteModel()),
      itemSheet_(*this, model_.editingPaletteItem,
                 [this](const PaletteEdit& edit, QWidget* window) { return new PaletteItemSheet(s_, edit, window); }),
      ruleSheet_(*this, model_.owner().ruleUnderEdit(), std::move(ruleSheet)) {
    setMinimumWidth(int(minPaneWidth(Feature::palette)));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(new SettingDraftHost(s_.draftsModel(), s_.platform.fileInfo, DraftArea::palette, this));

    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->setSpacing(12);
    bar->addWidget(new ThemeLabel(L("パレット"), UIType::heading(), Theme::ink, toolbar_));
    bar->addStretch(1);
    addPalette_ = new AddSettingButton(s_.draftsModel(), *s_.platform.scheduler, DraftArea::palette, ActionKind::sub,
                                       [this] { askName(NameRequest({}, "")); }, toolbar_);
    bar->addWidget(addPalette_);
    addItem_ = new ActionButton("add_circle", L("項目を追加"), ActionKind::primary, [this] { addItem(); }, toolbar_);
    bar->addWidget(addItem_);
    column_->addWidget(toolbar_);
    // The note may be null, in which case the toolbar sits directly on the rule below.
    if (ThemeLabel* inactive = keysInactiveNote(s_.platform, this, true)) {
        inactive->setContentsMargins(24, 0, 24, 12);
        column_->addWidget(inactive);
    }
    column_->addWidget(new ThemeRule(Qt::Horizontal, this));

    // One handler serves all four sources because refresh() takes no argument and reads the
    // current state, so it doesn't matter which one changed. Remap rules are among them since the
    // rows show the keys that open each palette. The toolbar must exist by now: refresh() sets the
    // enabled state of addItem_.
    auto again = [this] { refresh(); };
    watches_.push_back(model_.palettes.observe(again));
    watches_.push_back(model_.owner().remapRules().observe(again));
    watches_.push_back(model_.paletteSelection.observe(again));
    watches_.push_back(model_.owner().observeMacros(again));
    refresh();
    // The page has its window a turn later.
    QTimer::singleShot(0, this, [this] { openSnapshotSheet(); });
}

PalettePane::~PalettePane() {
    // The subscriptions go first, so that no model change can call refresh() while the pane is
    // being torn down. The name sheet is a child of the window, not of the pane, and its callback
    // uses the pane's model, so it must not outlive the pane.
    watches_.clear();
    if (nameSheet_) delete nameSheet_.data();
}

// Gives the first open sheet in the order name, item, rule, or null when none is open.
QDialog* PalettePane::sheet() const {
    if (nameSheet_) return nameSheet_;
    if (QDialog* item = itemSheet_.sheet()) return item;
    return ruleSheet_.sheet();
}

// Falls back to the first palette when nothing is selected or the selected id is no longer in the
// list: with palettes A and B and the id of a removed C, the result is A. It is empty only when
// the list is empty. The palette is returned as a copy, so it stays valid when the list changes.
std::optional<KeyPalette> PalettePane::selectedIn(const PaletteModel& model) {
    const auto& list = model.palettes.get();
    if (const auto& id = model.paletteSelection.get())
        for (const KeyPalette& p : list)
            if (p.id == *id) return p;
    if (list.empty()) return std::nullopt;
    return list.front();
}

// Joins the keys of all rules that open the palette, so two rules reading F5 and F6 give "F5・F6".
// No rules gives no value rather than an empty text, which lets the row choose its own wording and
// style.
std::optional<std::string> PalettePane::keyText(const KeyPalette& palette) const {
    const auto rules = model_.paletteKeys(palette.id);
    if (rules.empty()) return std::nullopt;
    std::string text;
    for (const RemapRule& r : rules) text += (text.empty() ? "" : "・") + r.fromText();
    return text;
}

// Adds nothing to the palette yet: a fresh text item is put under edit, and itemSheet_, which is
// bound to that value, makes the sheet for it. The last field is true here and false in
// editItem(), which is how the two cases differ.
void PalettePane::addItem() {
    const auto palette = selected();
    if (!palette) return;
    model_.editingPaletteItem.set(PaletteEdit{PaletteItem::make(PaletteItem::Kind::text), palette->id, true});
}

void PalettePane::editItem(const PaletteItem& item, const KeyPalette& palette) {
    model_.editingPaletteItem.set(PaletteEdit{item, palette.id, false});
}

void PalettePane::askName(NameRequest request) {
    // One name sheet at a time: a request made while one is open is dropped, not queued.
    if (nameSheet_) return;
    naming_ = std::move(request);
    const NameRequest& r = *naming_;
    // Copied out so the callback holds its own id and doesn't depend on naming_, which is reset
    // when the sheet finishes. An id means rename that palette; no id means add a new one.
    const std::optional<Uuid> palette = r.palette;
    auto* sheet = new NameSheet(palette ? L("パレットの名前を変更") : L("パレットを追加"), r.name,
                                [this, palette](const std::string& name) {
                                    if (palette) model_.renamePalette(*palette, name);
                                    else model_.addPalette(name);
                                },
                                window());
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(sheet, &QDialog::finished, this, [this] { naming_.reset(); });
    nameSheet_ = sheet;
    // Returns at once, unlike the delete questions, so the result arrives through the callback
    // above.
    sheet->open();
}

std::string PalettePane::deleteTitle(const KeyPalette& palette) { return L("パレット「%@」を削除しますか？", palette.name); }

std::string PalettePane::deleteMessage(const KeyPalette& palette) {
    return L("中の %@件の項目と、このパレットを出すキーの割り当ても削除します。この操作は取り消せません。ほかの Mac からも削除されます。",
             std::to_string(palette.count()));
}

std::string PalettePane::itemDeleteTitle(const PaletteItem& item) { return L("「%@」を削除しますか？", item.title); }

std::string PalettePane::itemDeleteMessage() { return L("この操作は取り消せません。ほかの Mac からも削除されます。"); }

// Without a dialog service nothing is deleted, as there is no way to ask. The alert blocks until
// answered, and 0 is the index of the confirming button. pendingDelete_ is set just while the
// question is up and is cleared before the model changes. The caller's palette must stay alive
// through the question, since its id is read afterwards.
void PalettePane::askDelete(const KeyPalette& palette) {
    if (!s_.platform.dialogs) return;
    pendingDelete_ = palette;
    const platform::Alert alert = platform::Alert::confirmDestructive(deleteTitle(palette), deleteMessage(palette), L("削除"));
    const bool confirmed = s_.platform.dialogs->alert(alert) == 0;
    pendingDelete_.reset();
    if (confirmed) model_.deletePalette(palette.id);
}

void PalettePane::askDeleteItem(const PaletteItem& item) {
    if (!s_.platform.dialogs) return;
    pendingItemDelete_ = item;
    const platform::Alert alert = platform::Alert::confirmDestructive(itemDeleteTitle(item), itemDeleteMessage(), L("削除"));
    const bool confirmed = s_.platform.dialogs->alert(alert) == 0;
    pendingItemDelete_.reset();
    if (!confirmed) return;
    // The palette is looked up after the answer, so if none is left by then nothing is deleted.
    if (const auto palette = selected()) model_.deletePaletteItems({item.id}, palette->id);
}

// A palette that already has a key gets its first rule opened for editing, even if it has several.
// Otherwise a new rule is prepared that targets this palette and has no key code yet. Either way
// the rule is just put under edit here, which is what ruleSheet_ is bound to.
void PalettePane::assignKey(const KeyPalette& palette) {
    const auto rules = model_.paletteKeys(palette.id);
    if (!rules.empty()) {
        model_.owner().ruleUnderEdit().set(rules.front());
        return;
    }
    RemapTarget target = RemapTarget::make(RemapTargetKind::palette);
    target.palette = palette.id;
    RemapRule rule = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, target);
    rule.anySide = true;
    model_.owner().ruleUnderEdit().set(rule);
}

// Reads "mouse" both when there is no defaults store and when nothing has been stored yet.
std::string PalettePane::placement() const {
    if (!s_.platform.defaults) return "mouse";
    return s_.platform.defaults->string(PalettePlaces::key).value_or("mouse");
}

// Nothing observes the defaults here, so the tiles and the note are refreshed by hand. Without a
// store the value is dropped and the refresh shows "mouse" again.
void PalettePane::setPlacement(const std::string& value) {
    if (s_.platform.defaults) s_.platform.defaults->set(PalettePlaces::key, value);
    refreshOptions();
}

// Empty while the page shows its message for no palettes, since listRows_ is null then.
std::vector<QWidget*> PalettePane::paletteRows() const {
    std::vector<QWidget*> out;
    if (listRows_)
        for (std::size_t i = 0; i < listRows_->count(); ++i) out.push_back(listRows_->row(i));
    return out;
}

double PalettePane::lastPlaceNoteOpacity() const {
    if (!lastNote_) return 0;
    // The cast relies on buildOptions() giving the note this effect and no other kind.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(lastNote_->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Keeps the width at the pane's minimum whatever the columns ask for; the height still comes from
// the layout.
QSize PalettePane::minimumSizeHint() const {
    return {int(minPaneWidth(Feature::palette)), QWidget::minimumSizeHint().height()};
}

void PalettePane::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

// Takes the whole content out of the layout and nulls every pointer into it. Those nulls matter:
// refresh() tests empty_ and items_ to decide what to build, so a pointer left behind would make
// it fill widgets that are going away. Any new member pointing into the content must be reset here
// too. The widgets are discarded later because a refresh can start from one of them, such as a row
// whose menu just deleted the last palette.
void PalettePane::clearContent() {
    if (!content_) return;
    column_->removeWidget(content_);
    discardLater(content_, this);
    content_ = nullptr;
    empty_ = nullptr;
    listScroll_ = nullptr;
    listRows_ = nullptr;
    items_ = nullptr;
    preview_ = nullptr;
    options_ = detailOptions_ = tiles_ = nullptr;
    detail_ = nullptr;
    lastNote_ = nullptr;
}

void PalettePane::refresh() {
    const bool none = model_.palettes->empty();
    addItem_->setEnabled(!none);
    // The message is built once; further refreshes with no palettes find empty_ set and do
    // nothing.
    if (none && !empty_) {
        clearContent();
        content_ = new QWidget(this);
        auto* stack = makeColumn(content_, 0);
        empty_ = new QWidget(content_);
        auto* lines = new QVBoxLayout(empty_);
        lines->setContentsMargins(0, 40, 0, 40);
        lines->setSpacing(8);
        auto* first = new ThemeLabel(L("まだパレットはありません"), UIType::body(), Theme::ink, empty_);
        auto* second = wrapped(L("「パレットを追加」から作ってください。"), UIType::note(), Theme::sub, empty_);
        first->setAlignment(Qt::AlignHCenter);
        second->setAlignment(Qt::AlignHCenter);
        lines->addWidget(first);
        lines->addWidget(second);
        stack->addWidget(empty_);
        stack->addStretch(1);
        column_->addWidget(content_, 1);
        content_->show();
    } else if (!none) {
        // The columns are built on the first palette and then refilled, so later changes keep the
        // widgets in place.
        if (!items_) buildColumns();
        refreshRows();
        // Safe to dereference because the list isn't empty here, and a missing or outdated
        // selection falls back to the first palette.
        const KeyPalette palette = *selected();
        items_->showPalette(palette);
        preview_->showPalette(palette);
        refreshOptions();
    }
}

void PalettePane::buildColumns() {
    // Removes the message for no palettes, or does nothing when there is no content yet.
    clearContent();
    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    listScroll_ = plainScrollArea(content_);
    listScroll_->setFixedWidth(listWidth);
    // Only the palettes in view are made.
    listRows_ = new LazyRows(*listScroll_);
    listRows_->setMargins(QMargins(12, 12, 12, 12));
    listRows_->setSpacing(2);
    row->addWidget(listScroll_);
    row->addWidget(new ThemeRule(Qt::Vertical, content_));

    items_ = new PaletteItemList(*this, content_);
    row->addWidget(items_, 1);
    row->addWidget(new ThemeRule(Qt::Vertical, content_));

    // The options must exist before the preview, which takes them in its constructor.
    options_ = buildOptions();
    preview_ = new PalettePreview(options_, content_);
    row->addWidget(preview_);

    column_->addWidget(content_, 1);
    content_->show();
}

void PalettePane::refreshRows() {
    const auto now = selected();
    const std::optional<Uuid> chosen = now ? std::optional<Uuid>(now->id) : std::nullopt;
    LazyRows::Rows rows;
    rows.count = model_.palettes->size();
    // The generation goes up on each refresh, so no key matches an earlier one: rows "7:0" and
    // "7:1" are followed by "8:0" and "8:1". That forces new rows, which is needed because a row
    // fixes its name, keys, count and highlight when it is made.
    rows.key = [this, generation = ++rowsGeneration_](std::size_t i) {
        return std::to_string(generation) + ":" + std::to_string(i);
    };
    // Runs when a row is needed, which may be well after this method has returned. The chosen id
    // is therefore captured by value, and the palette is read from the model at that moment.
    rows.make = [this, chosen](std::size_t i) -> QWidget* {
        const KeyPalette& p = model_.palettes.get()[i];
        return new PaletteRow(*this, p, chosen && *chosen == p.id);
    };
    listRows_->setRows(std::move(rows));
}

QWidget* PalettePane::buildOptions() {
    // Made without a parent; buildColumns() hands the box to the preview.
    auto* box = new QWidget;
    auto* v = makeColumn(box, 8);

    detailOptions_ = new QWidget(box);
    auto* d = makeColumn(detailOptions_, 8);
    d->addWidget(new ThemeLabel(L("右の列"), UIType::note(), Theme::sub, detailOptions_));
    detail_ = new ThemeCheckBox(L("選んでいる項目の中身を、小窓の右に出す"), detailOptions_);
    detail_->setFont(UIType::body());
    // Writes to whichever palette is selected when the box is toggled, so the handler needs no new
    // connection when the selection changes.
    connect(detail_, &QCheckBox::toggled, this, [this](bool on) {
        if (const auto palette = selected()) model_.setPaletteDetail(palette->id, on);
    });
    d->addWidget(detail_);
    d->addWidget(wrapped(L("小窓で ⌘C を押すと、選んでいる項目を貼らずにコピーします（文字の項目は中身、開く項目は開く先）。"),
                         UIType::note(), Theme::sub, detailOptions_));
    d->addSpacing(4);
    d->addWidget(new ThemeRule(Qt::Horizontal, detailOptions_));
    d->addSpacing(4);
    v->addWidget(detailOptions_);

    v->addWidget(new ThemeLabel(L("出す場所"), UIType::note(), Theme::sub, box));
    // Each tile pairs the name that is stored in the defaults with the label that is shown. The
    // names are also what placement() returns and what refreshOptions() compares with "last".
    std::vector<std::pair<std::string, std::string>> places;
    for (const auto& [place, name] : EnumCases<PalettePlacement>::cases)
        places.emplace_back(std::string(name), PalettePlaces::label(place));
    tiles_ = new ChoiceTiles<std::string>(std::move(places),
                                          Binding<std::string>{[this] { return placement(); },
                                                               [this](const std::string& v) { setPlacement(v); }},
                                          1, {}, {}, box);
    v->addWidget(tiles_);
    lastNote_ = wrapped(L("最後に置いた所: 小窓の上の帯をドラッグして動かすと、次からその場所に出ます。パレットごとに覚えます。"),
                        UIType::note(), Theme::sub, box);
    // Kept in the layout while transparent, so choosing the last place moves nothing.
    lastNote_->setGraphicsEffect(new QGraphicsOpacityEffect(lastNote_));
    v->addWidget(lastNote_);
    return box;
}

void PalettePane::refreshOptions() {
    // The place can be set while no columns exist, and then there is nothing to update.
    if (!options_) return;
    const auto palette = selected();
    detailOptions_->setVisible(palette.has_value());
    if (palette) {
        // Showing another palette's setting must not count as a toggle, or the handler in
        // buildOptions() would write it back to the model and set off another refresh.
        const QSignalBlocker quiet(detail_);
        detail_->setChecked(palette->showsDetail());
    }
    static_cast<ChoiceTilesBase*>(tiles_)->refresh();
    static_cast<QGraphicsOpacityEffect*>(lastNote_->graphicsEffect())->setOpacity(placement() == "last" ? 1.0 : 0.0);
}

void PalettePane::openSnapshotSheet() {
    const auto* env = s_.platform.env;
    const std::optional<std::string> mode = env ? env->get("VARNOK_MODE") : std::nullopt;
    // Both variables must be set for a sheet to open. A mode can only come from an environment, so
    // env isn't null once the first test has passed.
    if (!mode || !env->get("VARNOK_SNAPSHOT")) return;
    const auto palette = selected();
    if (!palette) return;
    if (*mode == "palettename") askName(NameRequest(palette->id, palette->name));
    if (*mode == "paletteitem")
        for (const PaletteItem& item : palette->items)
            if (item.kind != PaletteItem::Kind::header) {
                editItem(item, *palette);
                break;
            }
}

// --- a row of the palette list --------------------------------------------------------------------

PaletteRow::PaletteRow(PalettePane& pane, const KeyPalette& palette, bool selected, QWidget* parent)
    : QWidget(parent), pane_(pane), palette_(palette), id_(palette.id), selected_(selected) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(10, 8, 10, 8);
    row_->setSpacing(8);
    QFont font = selected ? UIType::bodyBold() : UIType::body();
    // A name too wide for its line wraps beside the keys, which keep their width.
    name_ = wrapped(palette.name, font, selected ? Theme::accent : Theme::ink, this);
    row_->addWidget(name_, 1);
    row_->addSpacing(4);
    tail_ = new QWidget(this);
    auto* tail = new QHBoxLayout(tail_);
    tail->setContentsMargins(0, 0, 0, 0);
    tail->setSpacing(8);
    const auto keys = pane.keyText(palette);
    // Kept as text in both cases, because keysText() and the accessible name need the words even
    // when the label is a KeyText.
    keys_ = keys.value_or(L("キーなし"));
    if (keys) tail->addWidget(new KeyText(*keys, tail_));
    else tail->addWidget(new ThemeLabel(keys_, UIType::note(), Theme::sub, tail_));
    count_ = new ThemeLabel(std::to_string(palette.count()), UIType::monoDigits(UIType::note()), Theme::sub, tail_);
    // A shared minimum width with right alignment lines up the counts of different rows, such as 3
    // and 12, and keeps the keys before them from shifting.
    count_->setMinimumWidth(22);
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tail->addWidget(count_);
    tail_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row_->addWidget(tail_, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Read out as one phrase: a palette named Work with 3 items and no key gives "Work、3件、キーなし" in
    // the Japanese text.
    setAccessibleName(QString::fromStdString(L("%@、%@件、%@", palette.name, std::to_string(palette.count()), keys_)));
    setCursor(Qt::PointingHandCursor);
}

std::string PaletteRow::nameText() const { return name_->text(); }
std::string PaletteRow::keysText() const { return keys_; }
std::string PaletteRow::countText() const { return count_->text(); }

// Sets the selection and nothing else; the pane observes it and replaces the rows, which moves the
// highlight. Since this row may be replaced as a result, callers shouldn't use it after the call.
void PaletteRow::click() { pane_.model().paletteSelection.set(id_); }

void PaletteRow::fillMenu(QMenu& menu) {
    // The actions hold the pane and their own copy of the palette rather than the row, because a
    // refresh can replace the row while a question is still open.
    const KeyPalette palette = palette_;
    PalettePane* pane = &pane_;
    menu.addAction(QString::fromStdString(L("名前を変更…")),
                   [pane, palette] { pane->askName(PalettePane::NameRequest(palette.id, palette.name)); });
    menu.addSeparator();
    menu.addAction(QString::fromStdString(L("削除…")), [pane, palette] { pane->askDelete(palette); });
}

void PaletteRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    paintRowHighlight(*this);
}

void PaletteRow::mouseReleaseEvent(QMouseEvent* event) {
    // Selects on release, and only inside the row, so a press can be called off by moving away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void PaletteRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace varnok
