/*
 * Builds the form for one rule and keeps every widget in step with a private copy of it. Controls
 * read rule_ through the getter of their binding and write through edit() or
 * setRecordedKeyboard(), both of which end in changed(). That method first repairs what no longer
 * fits together, such as a trigger the new key does not offer, and then calls refresh(), which
 * pushes the rule back into the widgets. The shared RulesModel is changed only in save() and
 * confirmDelete(), so closing the sheet another way leaves it as it was.
 */
#include "remap/views/RemapEditSheet.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "key-controls/SourceKeyRecorder.h"
#include "keyboard/KeyTap.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/EditorSheet.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "remap/views/AppListEditor.h"
#include "remap/views/TargetEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// One look for the rows of the form, so that their label columns line up.
constexpr sheet::FieldLook kFieldLook{.labelWidth = 110, .labelTop = 9, .labelWraps = true};

// labelOut hands back the label of a row whose caption changes later. The target row uses it, as
// its caption depends on the trigger.
QWidget* field(const std::string& label, QWidget* content, ThemeLabel** labelOut = nullptr) {
    return sheet::field(label, content, kFieldLook, labelOut);
}

// A label on a rounded tint of the accent colour. It paints the box itself and leaves the text to
// ThemeLabel.
class SentenceBox : public ThemeLabel {
public:
    using ThemeLabel::ThemeLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        QColor fill = Theme::accent.now();
        fill.setAlphaF(0.16);
        p.fillPath(box, fill);
        // The painter has to be closed before the base class paints the text, because Qt allows
        // one active painter on a widget at a time.
        p.end();
        ThemeLabel::paintEvent(event);
    }
};

// A separator one pixel high. The colour is fetched at each paint instead of being stored, so a
// repaint is enough to pick up a changed theme.
class Line : public QWidget {
public:
    explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line.now());
    }
};

std::string triggerIcon(RemapTrigger t) {
    switch (t) {
    case RemapTrigger::press: return "touch_app";
    case RemapTrigger::alone: return "keyboard_command_key";
    case RemapTrigger::hold: return "pan_tool";
    case RemapTrigger::tapHold: return "timer";
    case RemapTrigger::double_: return "counter_2";
    case RemapTrigger::simultaneous: return "join";
    case RemapTrigger::longPress: return "hourglass_bottom";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new trigger lacks an icon.
    return "touch_app";
}

ThemeLabel* note(const std::string& text, QWidget* parent, ColorPair color = Theme::sub) {
    auto* l = new ThemeLabel(text, UIType::note(), color, parent);
    l->setWordWrap(true);
    return l;
}

bool contains(const std::vector<RemapTargetKind>& kinds, RemapTargetKind k) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

} // namespace

// Keeps the order of allCases, which matters because fixKinds() falls back to the first entry.
// With no section only the trigger filters: for alone the result is each kind except modifiers,
// for press it is the whole list.
std::vector<RemapTargetKind> RemapEditSheet::mainKinds(RemapTrigger trigger, std::optional<RemapSection> section) {
    std::vector<RemapTargetKind> out;
    for (RemapTargetKind k : allCases<RemapTargetKind>()) {
        // Adding modifiers to other keys needs a key that is held down, so this kind is left to
        // press and hold.
        if (k == RemapTargetKind::modifiers && trigger != RemapTrigger::press && trigger != RemapTrigger::hold) continue;
        if (section && !RemapSections::allows(*section, k)) continue;
        out.push_back(k);
    }
    return out;
}

// Unlike mainKinds() this does not depend on the trigger: modifiers stay on offer, while none is
// dropped. The section is fixed for the life of the sheet, so the constructor can hand this list
// to the hold editor once.
std::vector<RemapTargetKind> RemapEditSheet::holdKinds(std::optional<RemapSection> section) {
    std::vector<RemapTargetKind> out;
    for (RemapTargetKind k : allCases<RemapTargetKind>()) {
        if (k == RemapTargetKind::none) continue;
        if (section && !RemapSections::allows(*section, k)) continue;
        out.push_back(k);
    }
    return out;
}

// The text for press also depends on the target's kind, so it has to be set again when the target
// changes and not just when the trigger does. refresh() does that on each pass.
std::string RemapEditSheet::triggerNote(const RemapRule& rule) {
    switch (rule.trigger) {
    case RemapTrigger::press:
        return rule.target.kind == RemapTargetKind::modifiers ? L("押しているあいだ、ほかのキーに修飾キーを足します。")
                                                              : L("押したときに動作します。押し続けると繰り返します。");
    case RemapTrigger::alone:
        return L("ほかのキーと一緒に使わず、押して離したときだけ動作します。ほかのキーと一緒なら、修飾キーとして効きます。同じキーに「2回押す」も追加できます。");
    case RemapTrigger::hold:
        return L("押しているあいだ、動作のキーを押したままにします（クリックならドラッグもできます）。");
    case RemapTrigger::tapHold:
        return L("短く押して離したときと、押し続けたとき（またはほかのキーと一緒に押したとき）で、動作を分けます。");
    case RemapTrigger::double_:
        return L("素早く2回押したときだけ動作します。1回だけなら、少し遅れて押したキーがそのまま入ります（間隔は「設定…」の「2回押しの間隔」）。同じキーに「押す」「単独で押す」「長押し」も追加でき、1回だけのときはそちらになります。");
    case RemapTrigger::simultaneous:
        return L("2つのキーをほぼ同時に押したときだけ動作します。片方だけなら、ごくわずかに遅れて押したキーがそのまま入ります。");
    case RemapTrigger::longPress:
        return L("決めた秒数押し続けたときだけ動作します。その前に離すと、押したキーがそのまま入ります。同じキーに「押す」「2回押す」も追加できます。");
    }
    return {};
}

// rule_ is declared before recorded_, lastFrom_ and lastTrigger_, so these three read the rule
// already moved in. Keep that order in the header. Starting the last values at the loaded rule
// means that the first edit is compared with what was opened, and opening alone sets off no
// reaction.
RemapEditSheet::RemapEditSheet(const RemapServices& services, RemapRule rule, std::optional<RemapSection> section,
                               QWidget* parent)
    : QDialog(parent), s_(services), rule_(std::move(rule)), section_(section), recorded_(rule_.keyboardType),
      lastFrom_(rule_.fromCode), lastTrigger_(rule_.trigger) {
    auto* column = sheet::frame(*this, QSize(sheetWidth, sheetHeight));
    // Reaction on showing: a kind the rule's section or trigger cannot take becomes the first it can.
    fixKinds();

    // An empty section compares unequal to swap, so a sheet opened without one gets the general
    // wording.
    const bool swap = section_ == RemapSection::swap;
    title_ = sheet::title(*column, *this,
                          isNew() ? (swap ? L("入れ替えを追加") : L("割り当てを追加"))
                                  : (swap ? L("入れ替えを編集") : L("割り当てを編集")),
                          QMargins(24, 24, 24, 12));

    sentence_ = new SentenceBox("", UIType::bodyBold(), Theme::ink, this);
    sentence_->setWordWrap(true);
    sentence_->setContentsMargins(14, 10, 14, 10);
    auto* sentenceRow = new QHBoxLayout;
    sentenceRow->setContentsMargins(24, 0, 24, 14);
    sentenceRow->addWidget(sentence_);
    column->addLayout(sentenceRow);

    rows_ = sheet::scrollingRows(*column, *this, 20);
    // The rows sit in the widget that carries the scrolling layout, so that widget and not the
    // sheet is the parent of what follows.
    QWidget* inner = rows_->parentWidget();

    const platform::Platform& p = s_.platform;

    // 押すキー
    auto* key = new QWidget(inner);
    auto* keyColumn = new QVBoxLayout(key);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    keyColumn->setSpacing(6);
    // The recorder gets three bindings: key code, required modifiers and keyboard. The keyboard
    // one reads recorded_ and not the rule's keyboardType, because the sheet remembers where the
    // key was recorded even while the rule applies to all keyboards.
    source_ = new SourceKeyRecorder(
        s_.pane(), p.eventTaps, s_.caps, {[this] { return rule_.fromCode; }, [this](const std::uint32_t& c) { edit([c](RemapRule& r) { r.fromCode = c; }); }},
        {[this] { return rule_.requiredMods; }, [this](const std::uint64_t& m) { edit([m](RemapRule& r) { r.requiredMods = m; }); }},
        {[this] { return recorded_; }, [this](const std::optional<std::int64_t>& k) { setRecordedKeyboard(k); }}, false, key);
    keyColumn->addWidget(source_, 0, Qt::AlignLeft);
    keyColumn->addWidget(note(L("クリックして、使いたいキーを押してください。修飾キー（shift・⌘ など）と一緒に押すと、その組み合わせのときだけ動作します。修飾キーだけを押して離すと、修飾キーそのものを記録します。かな・英数を押しながらほかのキーを押すと「かな＋キー」になります。"), key));
    anySide_ = new ThemeCheckBox(L("修飾キーの左右を問わず、このとおりに押したときだけ効かせる"), key);
    anySide_->setFont(UIType::note());
    // clicked is sent for a user's click but not for setChecked(), so refresh() can set the box
    // without writing back into the rule.
    connect(anySide_, &QAbstractButton::clicked, this, [this](bool on) { edit([on](RemapRule& r) { r.anySide = on; }); });
    keyColumn->addWidget(anySide_);
    rows_->addWidget(field(L("押すキー"), key));

    // 押し方
    auto* how = new QWidget(inner);
    auto* howColumn = new QVBoxLayout(how);
    howColumn->setContentsMargins(0, 0, 0, 0);
    howColumn->setSpacing(8);
    // An empty holder that keeps the place of the trigger tiles in the column, since
    // rebuildTriggers() replaces the tiles widget when the offered triggers change.
    triggerHost_ = new QWidget(how);
    auto* hostBox = new QVBoxLayout(triggerHost_);
    hostBox->setContentsMargins(0, 0, 0, 0);
    howColumn->addWidget(triggerHost_);
    triggerNote_ = note("", how);
    howColumn->addWidget(triggerNote_);
    simultaneous_ = new QWidget(how);
    auto* simColumn = new QVBoxLayout(simultaneous_);
    simColumn->setContentsMargins(0, 0, 0, 0);
    simColumn->setSpacing(6);
    auto* simRow = new QHBoxLayout;
    simRow->setSpacing(10);
    simRow->addWidget(note(L("もう1つのキー"), simultaneous_));
    // The second key alone counts: its modifiers and keyboard are dropped.
    second_ = new SourceKeyRecorder(
        s_.pane(), p.eventTaps, s_.caps,
        {[this] { return rule_.secondCode; }, [this](const std::uint32_t& c) { edit([c](RemapRule& r) { r.secondCode = c; }); }},
        {[] { return std::uint64_t(0); }, [](const std::uint64_t&) {}},
        {[] { return std::optional<std::int64_t>(); }, [](const std::optional<std::int64_t>&) {}}, true, simultaneous_);
    simRow->addWidget(second_);
    simRow->addStretch(1);
    simColumn->addLayout(simRow);
    secondWarning_ = note(L("1つ目のキーと違うキーを選択してください。"), simultaneous_, Theme::warn);
    simColumn->addWidget(secondWarning_);
    howColumn->addWidget(simultaneous_);
    std::vector<std::pair<double, std::string>> durations;
    // Each segment writes its own constant from longPresses into the rule, which is why
    // longPressShown() can compare with plain equality.
    for (double d : longPresses) durations.emplace_back(d, L("%@秒", RemapRule::seconds(d)));
    longPress_ = new SegmentedChoice<double>(std::move(durations),
                                             Binding<double>{[this] { return rule_.longPress; },
                                                             [this](const double& d) { edit([d](RemapRule& r) { r.longPress = d; }); }},
                                             how);
    howColumn->addWidget(longPress_, 0, Qt::AlignLeft);
    rows_->addWidget(field(L("押し方"), how));

    // 代わりに
    const auto appsFor = [this] { return rule_.appScope == AppScope::only ? rule_.apps : std::vector<std::string>{}; };
    // The setter captures t by reference. That holds because edit() runs the change before it
    // returns. The kinds and applications given here are starting values; refresh() sets both
    // again after each edit.
    target_ = new TargetEditor(s_, {[this] { return rule_.target; }, [this](const RemapTarget& t) { edit([&t](RemapRule& r) { r.target = t; }); }},
                               mainKinds(rule_.trigger, section_), appsFor(), inner);
    // The caption starts empty and is filled by refresh() from targetLabel().
    rows_->addWidget(field("", target_, &targetLabel_));
    hold_ = new TargetEditor(s_, {[this] { return rule_.holdTarget; }, [this](const RemapTarget& t) { edit([&t](RemapRule& r) { r.holdTarget = t; }); }},
                             holdKinds(section_), appsFor(), inner);
    holdRow_ = field(L("押し続けたとき"), hold_);
    rows_->addWidget(holdRow_);
    rows_->addWidget(new Line(inner));

    // アプリ
    auto* appsBlock = new QWidget(inner);
    auto* appsColumn = new QVBoxLayout(appsBlock);
    appsColumn->setContentsMargins(0, 0, 0, 0);
    appsColumn->setSpacing(8);
    std::vector<std::pair<AppScope, std::string>> scopes;
    for (AppScope a : allCases<AppScope>()) scopes.emplace_back(a, label(a));
    scope_ = new SegmentedChoice<AppScope>(std::move(scopes),
                                           Binding<AppScope>{[this] { return rule_.appScope; },
                                                             [this](const AppScope& a) { edit([a](RemapRule& r) { r.appScope = a; }); }},
                                           appsBlock);
    appsColumn->addWidget(scope_, 0, Qt::AlignLeft);
    apps_ = new AppListEditor(s_, {[this] { return rule_.apps; }, [this](const std::vector<std::string>& a) { edit([&a](RemapRule& r) { r.apps = a; }); }},
                              appsBlock);
    appsColumn->addWidget(apps_);
    rows_->addWidget(field(L("アプリ"), appsBlock));

    // キーボード
    auto* boards = new QWidget(inner);
    auto* boardsColumn = new QVBoxLayout(boards);
    boardsColumn->setContentsMargins(0, 0, 0, 0);
    boardsColumn->setSpacing(6);
    keyboardChoice_ = new SegmentedChoice<bool>(
        {{false, L("すべてのキーボード")}, {true, L("キーを記録したキーボードだけ")}},
        Binding<bool>{[this] { return rule_.keyboardType.has_value(); },
                      [this](const bool& one) {
                          edit([this, one](RemapRule& r) {
                              // Choosing one keyboard before any was recorded stores 0 to mark the
                              // rule as bound. Since recorded_ is still empty, keyboardNote() then
                              // asks for the key to be recorded again, and the next recording that
                              // carries a keyboard replaces the 0 in setRecordedKeyboard().
                              r.keyboardType = one ? std::optional<std::int64_t>(recorded_.value_or(0)) : std::nullopt;
                          });
                      }},
        boards);
    boardsColumn->addWidget(keyboardChoice_, 0, Qt::AlignLeft);
    keyboardNote_ = note("", boards);
    boardsColumn->addWidget(keyboardNote_);
    keyboardRow_ = field(L("キーボード"), boards);
    rows_->addWidget(keyboardRow_);
    rows_->addStretch(1);

    // The buttons.
    const sheet::Buttons buttons = sheet::buttonBar(
        *column, *this, {.margin = 24, .spacing = 12}, L("削除…"), [this] { confirmDelete(); }, [this] { reject(); },
        [this] { save(); });
    delete_ = buttons.remove;
    // Decided once, when the sheet opens. A rule the model does not hold yet has nothing to
    // delete.
    delete_->setVisible(!isNew());
    cancel_ = buttons.cancel;
    save_ = buttons.save;

    rebuildTriggers();
    // Fills the labels created empty and hides the rows that do not apply. It uses nearly all the
    // widget members without a null check, so it must stay after the last of them is created.
    refresh();
}

RemapEditSheet::~RemapEditSheet() = default;

// Looks the id up in the model on each call, so the answer turns false once the rule has been
// saved and true again if it is removed there.
bool RemapEditSheet::isNew() const {
    const auto& rules = s_.rulesModel.rules.get();
    return std::none_of(rules.begin(), rules.end(), [this](const RemapRule& r) { return r.id == rule_.id; });
}

// Changes only the kind and leaves the target's other fields alone. For example, a press rule with
// a modifiers target that is switched to double_ finds modifiers missing from the list and takes
// the first kind allowed. If the section allows none, key is used.
void RemapEditSheet::fixKinds() {
    const auto kinds = mainKinds(rule_.trigger, section_);
    if (!contains(kinds, rule_.target.kind)) rule_.target.kind = kinds.empty() ? RemapTargetKind::key : kinds.front();
}

// The change is applied at once, even when a control calls this in the middle of a refresh. In
// that case changed() only notes that another refresh is due.
void RemapEditSheet::edit(const std::function<void(RemapRule&)>& change) {
    change(rule_);
    changed();
}

// An empty value clears recorded_ but leaves the rule's keyboardType as it is. If the rule is
// bound to a keyboard, the note below the choice then turns into a warning.
void RemapEditSheet::setRecordedKeyboard(std::optional<std::int64_t> keyboard) {
    recorded_ = keyboard;
    // A rule bound to one keyboard follows the keyboard its key was last recorded on.
    if (rule_.keyboardType && recorded_) rule_.keyboardType = recorded_;
    changed();
}

// Runs the reactions to a new key and a new trigger, then redraws. The key comes first because it
// can reset the trigger, and the trigger step must see that reset to repair the target.
void RemapEditSheet::changed() {
    // A control the refresh updates may write back (a target brought into range): once more then.
    if (changing_) {
        again_ = true;
        return;
    }
    changing_ = true;
    if (rule_.fromCode != lastFrom_) {
        lastFrom_ = rule_.fromCode;
        const auto offered = rule_.triggers();
        // The offered triggers are asked of the rule after the key has changed. One that is no
        // longer offered falls back to press, while one still on offer stays chosen.
        if (std::find(offered.begin(), offered.end(), rule_.trigger) == offered.end()) rule_.trigger = RemapTrigger::press;
    }
    if (rule_.trigger != lastTrigger_) {
        lastTrigger_ = rule_.trigger;
        fixKinds();
        // fixKinds() covers the main target only. The hold target is repaired here, when its row
        // comes into use, since its list differs: it may hold modifiers but not none.
        if (rule_.trigger == RemapTrigger::tapHold) {
            const auto kinds = holdKinds(section_);
            if (!contains(kinds, rule_.holdTarget.kind))
                rule_.holdTarget.kind = kinds.empty() ? RemapTargetKind::key : kinds.front();
        }
    }
    refresh();
    // If a control writes back once, again_ is set, the first round clears it and refreshes, and
    // the loop ends. The limit of three extra rounds stops two controls that keep correcting each
    // other from looping forever.
    for (int i = 0; again_ && i < 3; ++i) {
        again_ = false;
        refresh();
    }
    // Drops a request left over when the limit was reached, which would otherwise cost the next
    // edit an extra refresh.
    again_ = false;
    changing_ = false;
}

void RemapEditSheet::rebuildTriggers() {
    const auto span = rule_.triggers();
    std::vector<RemapTrigger> offered(span.begin(), span.end());
    // An unchanged list keeps the existing tiles, so an ordinary edit does not replace the widget
    // the user is working with. The pointer test makes the first call build them.
    if (offered == offered_ && triggerTiles_) return;
    offered_ = offered;
    if (triggerTiles_) {
        triggerHost_->layout()->removeWidget(triggerTiles_);
        triggerTiles_->hide();
        // This can run inside a click on these very tiles, by way of edit(), changed() and
        // refresh(). Deleting them right away would destroy an object whose handler is still
        // running, so they are hidden now and deleted from the event loop.
        triggerTiles_->deleteLater();
    }
    std::vector<std::pair<RemapTrigger, std::string>> options;
    std::map<RemapTrigger, std::string> notes, icons;
    for (RemapTrigger t : offered_) {
        options.emplace_back(t, label(t));
        notes[t] = hint(t);
        icons[t] = triggerIcon(t);
    }
    triggerTiles_ = new ChoiceTiles<RemapTrigger>(
        std::move(options),
        Binding<RemapTrigger>{[this] { return rule_.trigger; },
                              [this](const RemapTrigger& t) { edit([t](RemapRule& r) { r.trigger = t; }); }},
        3, std::move(notes), std::move(icons), triggerHost_);
    triggerHost_->layout()->addWidget(triggerTiles_);
}

// Writes the state of rule_ into the widgets and makes no change to the rule itself, though a
// control it updates may do so through edit().
void RemapEditSheet::refresh() {
    sentence_->setText(rule_.sentence());
    sentence_->setAccessibleName(QString::fromStdString(L("この割り当て: %@", rule_.sentence())));
    source_->update();
    // The recorder draws from its bindings. Besides the repaint it needs a new layout pass, as
    // another key can need another width.
    source_->updateGeometry();
    anySide_->setVisible(showsAnySide());
    anySide_->setChecked(rule_.anySide);
    rebuildTriggers();
    // The tiles are held as a plain QWidget, and refresh() belongs to their common base. Tiles
    // that were kept need this call to move the selection to the rule's trigger.
    if (auto* tiles = dynamic_cast<ChoiceTilesBase*>(triggerTiles_)) tiles->refresh();
    triggerNote_->setText(triggerNote(rule_));
    simultaneous_->setVisible(rule_.trigger == RemapTrigger::simultaneous);
    second_->update();
    secondWarning_->setVisible(showsSecondKeyWarning());
    longPress_->setVisible(rule_.trigger == RemapTrigger::longPress);
    longPress_->refresh();
    targetLabel_->setText(targetLabel());
    const auto apps = rule_.appScope == AppScope::only ? rule_.apps : std::vector<std::string>{};
    // Kinds and applications go in before the editor refreshes, so that it redraws against the
    // current limits. The application list is empty unless the rule is limited to certain
    // applications.
    target_->setKinds(mainKinds(rule_.trigger, section_));
    target_->setApps(apps);
    target_->refresh();
    // Hiding the row keeps holdTarget in the rule, so trying another trigger and coming back to
    // tapHold does not lose it. The same goes for the application list below when the scope is
    // all.
    holdRow_->setVisible(rule_.trigger == RemapTrigger::tapHold);
    hold_->setApps(apps);
    hold_->refresh();
    scope_->refresh();
    apps_->setVisible(rule_.appScope != AppScope::all);
    keyboardRow_->setVisible(showsKeyboardRow());
    keyboardChoice_->refresh();
    keyboardNote_->setText(keyboardNote());
    keyboardNote_->setColor(keyboardNoteColor());
    save_->setEnabled(rule_.isValid());
}

// The layer bits are masked out first. A rule that requires only layer bits gives 0 and hides the
// box; one further modifier bit leaves a nonzero value and shows it.
bool RemapEditSheet::showsAnySide() const { return (rule_.requiredMods & ~SideMod::layers) != 0; }

// The second key matters only for simultaneous. With another trigger a secondCode equal to
// fromCode gives no warning.
bool RemapEditSheet::showsSecondKeyWarning() const {
    return rule_.trigger == RemapTrigger::simultaneous && rule_.secondCode == rule_.fromCode;
}

// A rule already bound to a keyboard shows the row whatever is attached, or the binding could not
// be seen or lifted here. Otherwise at least two kinds must be connected, and without event taps
// the row stays hidden.
bool RemapEditSheet::showsKeyboardRow() const {
    // The attached keyboards are counted afresh: one plugged in meanwhile shows the row at the next edit.
    if (rule_.keyboardType) return true;
    return s_.platform.eventTaps && Keyboards::connectedKinds(*s_.platform.eventTaps) >= 2;
}

// The condition is the same as in keyboardNoteColor(): bound to a keyboard, but none recorded.
// Change both together, or the request would appear in the colour of an ordinary note.
std::string RemapEditSheet::keyboardNote() const {
    if (rule_.keyboardType && !recorded_) return L("キーを、使いたいキーボードで記録し直してください。");
    return L("同じ種類のキーボードは見分けられません（内蔵と外付けのように、種類が違えば分けられます）。");
}

ColorPair RemapEditSheet::keyboardNoteColor() const {
    return rule_.keyboardType && !recorded_ ? Theme::warn : Theme::sub;
}

// tapHold is tested first, so its caption wins in the swap section too: there are two target rows
// then, and they must be told apart.
std::string RemapEditSheet::targetLabel() const {
    if (rule_.trigger == RemapTrigger::tapHold) return L("短く押したとき");
    return section_ == RemapSection::swap ? L("代わりに送るキー") : L("代わりにすること");
}

// A stored 0.5 returns 0.5, while a stored 0.7 matches no segment and returns nothing. The rule
// keeps such a value until a segment is chosen.
std::optional<double> RemapEditSheet::longPressShown() const {
    for (double d : longPresses)
        if (d == rule_.longPress) return d;
    return std::nullopt;
}

void RemapEditSheet::save() {
    // Checked here as well as on the button, because the keyboard reaches save() through
    // keyPressEvent() without passing the disabled button.
    if (!rule_.isValid()) return;
    // Both captures are stopped before the rule is stored and the sheet closes, so that neither
    // recorder goes on listening for keys.
    source_->capture().stop();
    second_->capture().stop();
    s_.rulesModel.saveRule(rule_);
    accept();
}

std::string RemapEditSheet::deleteMessage() const { return rule_.fromText() + " → " + rule_.toText(); }

void RemapEditSheet::confirmDelete() {
    if (isNew() || !s_.platform.dialogs) return;
    const platform::Alert alert = platform::Alert::confirmDestructive(L("この割り当てを削除しますか？"), deleteMessage(), L("削除"));
    // Only the answer 0 deletes; any other result leaves both the sheet and the rule as they are.
    if (s_.platform.dialogs->alert(alert) != 0) return;
    s_.rulesModel.deleteRule(rule_);
    accept();
}

void RemapEditSheet::keyPressEvent(QKeyEvent* event) {
    // Keys that cancelOrSave() does not take go on to QDialog, which keeps its usual handling.
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

} // namespace varnok
