/*
 * Edits one remap target: tiles choose its kind, and below them stands an editor for that kind
 * alone. The target lives behind the target_ binding; the widgets read it there and write back a
 * whole changed copy. A change of kind goes through set(), which corrects fields the new kind
 * cannot use as they are, stores the target and rebuilds the editor, while edits of other fields
 * go straight to target_. shownKind_ records the kind the editor was built for, so refresh() can
 * notice a change made elsewhere.
 */
#include "remap/views/TargetEditor.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "key-controls/AfterStepsEditor.h"
#include "key-controls/KeyRecorder.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/WindowModsPicker.h"
#include "platform/Platform.h"
#include "remap/RemapRule.h"
#include "remap/views/MenuPathEditor.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace varnok {

// There is no default case, so a compiler that checks enum switches can report a kind added
// without an icon. The return after the switch covers a value outside the listed kinds.
std::string icon(RemapTargetKind kind) {
    switch (kind) {
    case RemapTargetKind::key: return "keyboard";
    case RemapTargetKind::modifiers: return "keyboard_command_key";
    case RemapTargetKind::sequence: return "keyboard_tab";
    case RemapTargetKind::steps: return "input";
    case RemapTargetKind::heading: return "format_h1";
    case RemapTargetKind::menu: return "menu";
    case RemapTargetKind::text: return "text_fields";
    case RemapTargetKind::palette: return "widgets";
    case RemapTargetKind::macro: return "play_arrow";
    case RemapTargetKind::macroFinder: return "manage_search";
    case RemapTargetKind::clipboard: return "content_paste_search";
    case RemapTargetKind::system: return "tune";
    case RemapTargetKind::click: return "ads_click";
    case RemapTargetKind::scroll: return "swipe_vertical";
    case RemapTargetKind::move: return "mouse";
    case RemapTargetKind::window: return "web_asset";
    case RemapTargetKind::present: return "slideshow";
    case RemapTargetKind::none: return "block";
    }
    return "block";
}

// Groups and kinds appear on screen in this order, and the number closing each entry is the
// group's count of tile columns. A kind missing here gets no tile even when kinds_ offers it.
const std::vector<TargetEditor::Group>& TargetEditor::groups() {
    using K = RemapTargetKind;
    // Titles through L at first use; the interface language does not change while the program runs.
    static const std::vector<Group> list{
        {L("キーを送る"), {K::key, K::sequence, K::steps, K::modifiers}, 2},
        {L("文字・メニュー"), {K::text, K::heading, K::menu, K::palette, K::macro, K::macroFinder, K::clipboard}, 3},
        {L("マウス・システム"), {K::click, K::scroll, K::move, K::system}, 2},
        {L("ウインドウ・プレゼン"), {K::window, K::present}, 2},
        {"", {K::none}, 4},
    };
    return list;
}

namespace {

// The editor offers these amounts as segments, and kindChanged() holds the stored amount to the
// same lists, so that a segment matches it.
constexpr std::array<std::int64_t, 4> scrollAmounts{1, 3, 5, 10};
constexpr std::array<std::int64_t, 4> moveAmounts{10, 20, 50, 100};

template <std::size_t N>
bool among(std::int64_t v, const std::array<std::int64_t, N>& values) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

template <class E>
std::vector<std::pair<E, std::string>> labelled() {
    std::vector<std::pair<E, std::string>> out;
    for (const auto& [value, name] : EnumCases<E>::cases) out.emplace_back(value, label(value));
    return out;
}

} // namespace

// Scroll, move and heading share the one amount field, so a value left by the previous kind may
// not be on offer for the new one. From move at 50 to scroll, 50 is not among 1, 3, 5 and 10 and
// becomes 3; from scroll at 10 to move, 10 is in both lists and stays. Only the caller's copy is
// changed; set() stores it afterwards.
void TargetEditor::kindChanged(RemapTarget& t) {
    switch (t.kind) {
    case RemapTargetKind::scroll:
        if (!among(t.amount, scrollAmounts)) t.amount = 3;
        break;
    case RemapTargetKind::move:
        if (!among(t.amount, moveAmounts)) t.amount = 20;
        break;
    case RemapTargetKind::heading:
        if (t.amount < 1 || t.amount > 6) t.amount = 2;
        break;
    // An existing list is kept; only an empty one is started from the single key, so going from
    // key to sequence carries the recorded key over.
    case RemapTargetKind::sequence:
        // An unset key would make a sequence that sends nothing; the list waits for a recorded key.
        if (t.keys.empty() && t.key.keyCode != RemapRule::unsetCode) t.keys = {t.key};
        break;
    default: break;
    }
}

// The kind is read from target_ in the initialiser list, which needs target_ to be declared before
// shownKind_. kindChanged() is not run here, so building the editor does not correct the stored
// target.
TargetEditor::TargetEditor(const RemapServices& s, Binding<RemapTarget> target, std::vector<RemapTargetKind> kinds,
                           std::vector<std::string> apps, QWidget* parent)
    : QWidget(parent), s_(s), target_(std::move(target)), kinds_(std::move(kinds)), apps_(std::move(apps)),
      shownKind_(target_.get().kind) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    rebuildTiles();
    rebuildEditor();
}

// Only the tiles depend on the kinds offered. The target keeps its kind, and its editor stays,
// even when that kind is no longer among them.
void TargetEditor::setKinds(std::vector<RemapTargetKind> kinds) {
    if (kinds == kinds_) return;
    kinds_ = std::move(kinds);
    rebuildTiles();
}

void TargetEditor::setApps(std::vector<std::string> apps) {
    if (apps == apps_) return;
    apps_ = std::move(apps);
    // Only the menu path editor is given the applications, so the other editors are left standing
    // and keep their state, such as a text cursor.
    if (shownKind_ == RemapTargetKind::menu) rebuildEditor();
}

// shownKind_ moves before target_ is written: if the write leads back into refresh(), the kinds
// already agree and set() is not entered a second time. The editor is rebuilt last because its
// widgets take their first values from target_.
void TargetEditor::set(const RemapTarget& value) {
    RemapTarget t = value;
    const bool kindMoved = t.kind != shownKind_;
    if (kindMoved) {
        kindChanged(t);
        shownKind_ = t.kind;
    }
    target_.set(t);
    if (kindMoved) rebuildEditor();
}

// A kind changed from outside goes through set() as a tile click does, so its amount or keys are
// corrected and written back. While the kind is the same, only the tiles are refreshed and the
// editor's widgets are left as they are.
void TargetEditor::refresh() {
    if (target_.get().kind != shownKind_) set(target_.get());
    refreshTiles();
}

void TargetEditor::refreshTiles() {
    for (ChoiceTilesBase* t : kindTiles_) t->refresh();
}

void TargetEditor::rebuildTiles() {
    if (tiles_) {
        // hide() takes the old tiles off the screen at once, as deleteLater() frees them only when
        // control is back in the event loop.
        column_->removeWidget(tiles_);
        tiles_->hide();
        tiles_->deleteLater();
    }
    // The widget and tile lists point into the block just given up, so they are emptied before
    // refreshTiles() can reach them.
    shown_.clear();
    groupWidgets_.clear();
    kindTiles_.clear();
    tiles_ = new QWidget(this);
    auto* groupsColumn = new QVBoxLayout(tiles_);
    groupsColumn->setContentsMargins(0, 0, 0, 0);
    groupsColumn->setSpacing(10);
    for (const Group& g : groups()) {
        std::vector<std::pair<RemapTargetKind, std::string>> options;
        std::map<RemapTargetKind, std::string> icons;
        for (RemapTargetKind k : g.kinds)
            if (std::find(kinds_.begin(), kinds_.end(), k) != kinds_.end()) {
                options.emplace_back(k, tileLabel(k));
                icons[k] = icon(k);
            }
        // A group with no offered kind leaves neither a title nor a gap.
        if (options.empty()) continue;
        std::vector<RemapTargetKind> offered;
        for (const auto& o : options) offered.push_back(o.first);
        shown_.emplace_back(g.title, offered);
        auto* block = new QWidget(tiles_);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(3);
        if (!g.title.empty()) {
            auto* title = new ThemeLabel(g.title, UIType::note(), Theme::sub, block);
            title->setContentsMargins(2, 0, 0, 0);
            blockColumn->addWidget(title);
        }
        // Taken before options is moved into the tiles, since it could be empty by the time the
        // column count is evaluated.
        const bool single = options.size() == 1;
        auto* tiles = new ChoiceTiles<RemapTargetKind>(
            std::move(options),
            Binding<RemapTargetKind>{[this] { return target_.get().kind; },
                                     [this](const RemapTargetKind& k) {
                                         // The write goes through set() rather than target_.set(),
                                         // so that the new kind's fields are corrected and its
                                         // editor is built.
                                         RemapTarget t = target_.get();
                                         t.kind = k;
                                         set(t);
                                         // Each group has its own tiles, so the other groups must
                                         // be refreshed too, or they would go on showing the
                                         // former choice.
                                         refreshTiles();
                                     }},
            single ? 1 : g.columns, {}, std::move(icons), block);
        kindTiles_.push_back(tiles);
        if (single) {
            tiles->setMaximumWidth(150);
            blockColumn->addWidget(tiles, 0, Qt::AlignLeft);
        } else {
            blockColumn->addWidget(tiles);
        }
        groupsColumn->addWidget(block);
        groupWidgets_.push_back(block);
    }
    // Index 0 keeps the tiles above the editor, which is already in the column when setKinds()
    // leads here.
    column_->insertWidget(0, tiles_);
}

// Also records the text, so that notes() returns the notes of the editor now built;
// rebuildEditor() empties the list first.
QWidget* TargetEditor::note(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    notes_.push_back(text);
    return l;
}

std::vector<std::string> TargetEditor::notes() const { return notes_; }

// The limit is checked here as well as by the button's enabled state. The new entry starts as a
// fixed combo, which the user replaces through the row's recorder. The rebuild is needed because
// the rows are made from the number of keys.
void TargetEditor::addKey() {
    RemapTarget t = target_.get();
    if (t.keys.size() >= maxKeys) return;
    t.keys.push_back(KeyCombo{36, 0});
    target_.set(t);
    rebuildEditor();
}

// The rebuild renumbers the rows and their captured indexes: after removing index 1 of three keys,
// the former index 2 is handled by the row for index 1.
void TargetEditor::removeKey(std::size_t index) {
    RemapTarget t = target_.get();
    if (index >= t.keys.size()) return;
    t.keys.erase(t.keys.begin() + static_cast<std::ptrdiff_t>(index));
    target_.set(t);
    rebuildEditor();
}

QWidget* TargetEditor::keyList(QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // A copy for laying out the rows; the callbacks below read target_ afresh, since the keys can
    // change while the rows stand.
    const auto keys = target_.get().keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* number = new ThemeLabel(std::to_string(i + 1) + ".", UIType::note(), Theme::sub, list);
        number->setFixedWidth(22);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(number);
        auto* recorder = new KeyRecorder(
            s_.pane().recordingClaims(), s_.platform.eventTaps,
            {[this, i]() -> std::optional<KeyCombo> {
                 // The index is checked on each call because the list may have become shorter
                 // since the row was made.
                 const auto& k = target_.get().keys;
                 return i < k.size() ? std::optional<KeyCombo>(k[i]) : std::nullopt;
             },
             [this, i](const std::optional<KeyCombo>& combo) {
                 // A report without a combo leaves the stored key as it was; the delete button is
                 // what removes a row.
                 if (!combo) return;
                 RemapTarget t = target_.get();
                 if (i < t.keys.size()) t.keys[i] = *combo;
                 target_.set(t);
             }},
            false, list);
        keyRecorders_.push_back(recorder);
        row->addWidget(recorder);
        auto* remove = new ActionButton("delete", "", ActionKind::ghost, [this, i] { removeKey(i); }, list);
        remove->setToolTip(QString::fromStdString(L("このキーを削除")));
        remove->setAccessibleName(QString::fromStdString(L("削除")));
        row->addWidget(remove);
        row->addStretch(1);
        col->addLayout(row);
    }
    addKey_ = new ActionButton("add_circle", L("キーを追加"), ActionKind::sub, [this] { addKey(); }, list);
    addKey_->setEnabled(keys.size() < maxKeys);
    col->addWidget(addKey_, 0, Qt::AlignLeft);
    col->addWidget(note(L("上から順に送ります（10個まで）。"), list));
    return list;
}

void TargetEditor::rebuildEditor() {
    if (editor_) {
        // The call can come from a button inside the old editor, through addKey() or removeKey(),
        // so the widget must outlive that click and is deleted later.
        column_->removeWidget(editor_);
        editor_->hide();
        editor_->deleteLater();
    }
    // Only keyList() makes this button; for other kinds it must be null rather than point into the
    // old editor.
    addKey_ = nullptr;
    keyRecorders_.clear();
    notes_.clear();
    editor_ = new QWidget(this);
    auto* col = new QVBoxLayout(editor_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QWidget* e = editor_;
    // Binds one member of the target. A write reads the whole target again and changes just that
    // member, so what other widgets have stored since the build is kept. It calls target_.set()
    // directly and so is not for the kind, whose change needs set(). The captures are by value
    // because the binding outlives this function.
    auto field = [this]<class F>(F RemapTarget::* member) {
        return Binding<F>{[this, member] { return target_.get().*member; },
                          [this, member](const F& v) {
                              RemapTarget t = target_.get();
                              t.*member = v;
                              target_.set(t);
                          }};
    };
    auto row = [e](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        for (QWidget* w : widgets) line->addWidget(w);
        line->addStretch(1);
        return line;
    };
    auto tilesOf = [&]<class T>(std::vector<std::pair<T, std::string>> options, Binding<T> binding, int columns) {
        return new ChoiceTiles<T>(std::move(options), std::move(binding), columns, {}, {}, e);
    };

    switch (shownKind_) {
    case RemapTargetKind::key: {
        auto* caption = new ThemeLabel(L("送るキー"), UIType::note(), Theme::sub, e);
        auto* recorder = new KeyRecorder(s_.pane().recordingClaims(), s_.platform.eventTaps,
                                         {[this]() -> std::optional<KeyCombo> {
                                              // An unset key is handed to the recorder as no
                                              // combo, so the placeholder code is not passed on as
                                              // a key.
                                              const KeyCombo& k = target_.get().key;
                                              if (k.keyCode == RemapRule::unsetCode) return std::nullopt;
                                              return k;
                                          },
                                          [this](const std::optional<KeyCombo>& combo) {
                                              if (!combo) return;
                                              RemapTarget t = target_.get();
                                              t.key = *combo;
                                              target_.set(t);
                                          }},
                                         false, e);
        keyRecorders_.push_back(recorder);
        col->addLayout(row({caption, recorder}));
        break;
    }
    case RemapTargetKind::modifiers: col->addWidget(new ModifierPicker(field(&RemapTarget::mods), e)); break;
    case RemapTargetKind::sequence: col->addWidget(keyList(e)); break;
    case RemapTargetKind::steps:
        col->addWidget(new AfterStepsEditor(
            s_.pane(), field(&RemapTarget::steps),
            L("押していた修飾キーを離してから、上から順にキーを押し、文字を貼り付けます。文字はクリップボードで貼り付け、元の中身に戻します。"), e));
        break;
    case RemapTargetKind::heading: {
        std::vector<std::pair<std::int64_t, std::string>> levels;
        // The label shows the mark itself: level 3 gives three # characters.
        for (std::int64_t n = 1; n <= 6; ++n)
            levels.emplace_back(n, L("見出し %@（%@）", std::to_string(n), std::string(std::size_t(n), '#')));
        col->addWidget(tilesOf(std::move(levels), field(&RemapTarget::amount), 3));
        col->addWidget(note(L("カーソルのある行の頭に、Markdown の見出しの印（#）を付けます。同じ段の印があれば外し、違う段の印やリストの印（- や 1.）は付け替えます。裏では ⌘→ で行の終わりへ移り、⇧⌘← で行を選び、⌘C で中身を読んでから ⌘V で貼り直します（クリップボードは元に戻します）。⌘→・⇧⌘← の働きが違うエディタでは動きません。"), e));
        break;
    }
    case RemapTargetKind::menu:
        col->addWidget(new MenuPathEditor(s_, field(&RemapTarget::menu), apps_, e));
        break;
    case RemapTargetKind::text: {
        auto* text = new QPlainTextEdit(e);
        text->setFont(UIType::body());
        // Filled before textChanged is connected, so that building the editor writes nothing to
        // the target.
        text->setPlainText(QString::fromStdString(target_.get().text));
        text->setPlaceholderText(QString::fromStdString(L("入力する文字")));
        text->setAccessibleName(QString::fromStdString(L("入力する文字")));
        QPalette pal = text->palette();
        QColor ph = Theme::ink.now();
        ph.setAlphaF(0.3);
        pal.setColor(QPalette::PlaceholderText, ph);
        text->setPalette(pal);
        const int line = QFontMetrics(UIType::body()).lineSpacing();
        // For QPlainTextEdit the document's height counts lines, not pixels. Between 2 and 5 lines
        // are shown: with a line spacing of 18, three lines give 3 * 18 + 12 = 66, and nine stop
        // at 5 * 18 + 12 = 102. The captures are copies, as the textChanged handler goes on using
        // them.
        auto fit = [text, line] {
            const int lines = std::clamp(int(text->document()->size().height()), 2, 5);
            text->setFixedHeight(lines * line + 12);
        };
        connect(text, &QPlainTextEdit::textChanged, this, [this, text, fit] {
            // Stored on each change without a rebuild, which would replace the field and lose the
            // cursor.
            RemapTarget t = target_.get();
            t.text = text->toPlainText().toStdString();
            target_.set(t);
            fit();
        });
        fit();
        col->addWidget(text);
        inputFocusRing(text);
        col->addWidget(note(L("改行は return キーとして送ります。日本語入力がオンでも、そのままの文字で入ります。"), e));
        break;
    }
    case RemapTargetKind::palette:
    case RemapTargetKind::macro: {
        const bool palette = shownKind_ == RemapTargetKind::palette;
        // Either supplier may be unset, which counts as an empty list. The list is read once per
        // build, so items added later appear when the editor is next built.
        const auto items = palette ? (s_.items.palettes ? s_.items.palettes() : std::vector<TargetItems::Item>{})
                                   : (s_.items.macros ? s_.items.macros() : std::vector<TargetItems::Item>{});
        if (items.empty()) {
            col->addWidget(note(palette ? L("パレットがまだありません。左の「パレット」で追加してください。")
                                        : L("マクロがまだありません。左の「マクロ」で追加してください。"),
                                e));
            break;
        }
        std::vector<std::pair<Uuid, std::string>> options;
        for (const auto& item : items) options.emplace_back(item.id, item.name);
        auto member = palette ? &RemapTarget::palette : &RemapTarget::macro;
        // The nil id stands for none chosen and matches no tile.
        Binding<Uuid> chosen{[this, member] { return (target_.get().*member).value_or(Uuid()); },
                             [this, member](const Uuid& id) {
                                 RemapTarget t = target_.get();
                                 t.*member = id;
                                 target_.set(t);
                             }};
        col->addWidget(tilesOf(std::move(options), std::move(chosen), palette ? 3 : 2));
        break;
    }
    case RemapTargetKind::macroFinder:
        col->addWidget(note(L("名前を打って選ぶ小窓を出し、選んだマクロを動かします。"), e));
        break;
    case RemapTargetKind::clipboard:
        col->addWidget(note(L("コピーしたものの履歴を小窓で出します。打って絞り込み、return で貼ります。"), e));
        break;
    case RemapTargetKind::system:
        col->addWidget(tilesOf(labelled<SystemAction>(), field(&RemapTarget::system), 3));
        break;
    case RemapTargetKind::click:
        col->addWidget(tilesOf(labelled<ClickButton>(), field(&RemapTarget::button), 3));
        break;
    case RemapTargetKind::scroll:
    case RemapTargetKind::move: {
        // Both kinds edit the same direction and amount fields; only the amounts offered and their
        // unit differ.
        const bool scroll = shownKind_ == RemapTargetKind::scroll;
        std::vector<std::pair<std::int64_t, std::string>> amounts;
        for (std::int64_t a : scroll ? scrollAmounts : moveAmounts)
            amounts.emplace_back(a, scroll ? L("%@行", std::to_string(a)) : std::to_string(a) + "px");
        col->addLayout(row({new SegmentedChoice<Direction>(labelled<Direction>(), field(&RemapTarget::direction), e),
                            new SegmentedChoice<std::int64_t>(std::move(amounts), field(&RemapTarget::amount), e)}));
        break;
    }
    case RemapTargetKind::window: {
        // Each section has its own tiles, all bound to the one window field, so a choice in one
        // section overwrites a choice from another.
        for (const WindowActionSection& section : windowActionSections()) {
            auto* block = new QVBoxLayout;
            block->setSpacing(3);
            auto* title = new ThemeLabel(section.title, UIType::note(), Theme::sub, e);
            title->setContentsMargins(2, 0, 0, 0);
            block->addWidget(title);
            std::vector<std::pair<WindowAction, std::string>> options;
            for (WindowAction a : section.actions) options.emplace_back(a, tileLabel(a));
            block->addWidget(tilesOf(std::move(options), field(&RemapTarget::window), section.columns));
            col->addLayout(block);
        }
        col->addWidget(note(L("前にあるウインドウを動かします。「元に戻す」は、このアプリで並べる前の位置と大きさに戻します。"), e));
        break;
    }
    case RemapTargetKind::present:
        col->addWidget(tilesOf(labelled<PresentAction>(), field(&RemapTarget::present), 4));
        col->addWidget(note(L("押すたびに始める・終える（出す・消す）を切り替えます。「画面に描く」は、左の「プレゼン」で「押しているあいだだけ描く」も選べます。"), e));
        break;
    case RemapTargetKind::none: col->addWidget(note(L("このキーを押しても、何も起きなくなります。"), e)); break;
    }
    column_->addWidget(editor_);
}

} // namespace varnok
