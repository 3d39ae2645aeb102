/*
 * Exercises the sheet that edits one remap rule, together with the target, application, modifier
 * and menu path editors used for it. The sheet works on its own rule: edit applies a change and
 * then corrects whatever no longer fits the trigger, source key or section, and the model changes
 * only on save or a confirmed delete. The smaller editors write through bindings to local values,
 * so their tests change the value, refresh and compare. The final tests show real sheets to check
 * key routing during a capture and the layout of the tiles.
 */
#include "key-controls/KeyRecorder.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/OptionFace.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/WindowModsPicker.h"
#include "platform/qt/OwnKeyFilter.h"
#include "remap/views/AppListEditor.h"
#include "remap/views/MenuPathEditor.h"
#include "remap/views/RemapEditSheet.h"
#include "remap/views/RemapPane.h"
#include "remap/views/TargetEditor.h"

#include "RemapViewsFixture.h"
#include "support/SheetChecks.h"

#include <QScrollArea>
#include <QTest>

namespace varnok::testing {
namespace {

using K = RemapTargetKind;
using RemapEditorTest = RemapViewsFixture;

std::size_t count(const std::vector<K>& kinds) { return kinds.size(); }

TEST_F(RemapEditorTest, KindsBySectionAndTrigger) {
    using S = RemapSection;
    struct Case {
        std::optional<S> section;
        RemapTrigger trigger;
        std::vector<K> main;   // empty: only the count is checked
        std::size_t mainCount;
        std::size_t holdCount;
    };
    // Without a section the press kinds are those of both sections together, 2 + 16 = 18, and the
    // hold kinds likewise, 2 + 15 = 17. The alone trigger offers one main kind fewer than press.
    // The hold list takes only the section, so its count is the same in all swap rows.
    const Case cases[] = {
        {S::swap, RemapTrigger::press, {K::key, K::modifiers}, 2, 2},
        {S::swap, RemapTrigger::hold, {K::key, K::modifiers}, 2, 2},
        {S::swap, RemapTrigger::double_, {K::key}, 1, 2},
        {S::swap, RemapTrigger::tapHold, {K::key}, 1, 2},
        {S::shortcut, RemapTrigger::press, {}, 16, 15},
        {S::shortcut, RemapTrigger::longPress, {}, 16, 15},
        {std::nullopt, RemapTrigger::press, {}, 18, 17},
        {std::nullopt, RemapTrigger::alone, {}, 17, 17},
    };
    for (const Case& c : cases) {
        const auto main = RemapEditSheet::mainKinds(c.trigger, c.section);
        if (!c.main.empty()) {
            EXPECT_EQ(main, c.main);
        }
        EXPECT_EQ(count(main), c.mainCount);
        EXPECT_EQ(count(RemapEditSheet::holdKinds(c.section)), c.holdCount);
    }
    // The front kind is also the one that a key target turns into when a rule is opened in the
    // shortcut section, as a later test checks.
    EXPECT_EQ(RemapEditSheet::mainKinds(RemapTrigger::press, S::shortcut).front(), K::sequence);
    EXPECT_EQ(RemapEditSheet::holdKinds(S::shortcut).back(), K::present);
}

// A sheet of the window it opens over: modal to it, titled as it is, close only.
TEST_F(RemapEditorTest, ItIsASheetOfItsWindow) {
    QWidget window;
    window.setWindowTitle("Varnok");
    RemapEditSheet sheet(views(), RemapPane::newRule(model, RemapSection::swap), RemapSection::swap, &window);
    expectSheet(sheet, &window);
}

TEST_F(RemapEditorTest, TitlesButtonsAndTheReactions) {
    // This rule is not in the model yet, which is what makes the sheet use the adding title and
    // hide its delete button.
    RemapRule fresh = RemapPane::newRule(model, RemapSection::swap);
    RemapEditSheet add(views(), fresh, RemapSection::swap);
    EXPECT_EQ(add.titleLabel()->text(), "入れ替えを追加");
    EXPECT_TRUE(add.deleteButton()->isHidden());
    EXPECT_FALSE(add.saveButton()->isEnabled());   // no source key
    EXPECT_EQ(add.offeredTriggers().size(), 6u);

    // A modifier key as the source resets long press to press; so does a letter under "alone".
    add.edit([](RemapRule& r) { r.trigger = RemapTrigger::longPress; });
    // Code 54 is the right command key. As a modifier it takes long press out of the offer, so six
    // triggers become five and the trigger already set falls back to press.
    add.edit([](RemapRule& r) { r.fromCode = 54; });
    EXPECT_EQ(add.rule().trigger, RemapTrigger::press);
    EXPECT_EQ(add.offeredTriggers().size(), 5u);
    add.edit([](RemapRule& r) { r.trigger = RemapTrigger::alone; });
    add.edit([](RemapRule& r) { r.fromCode = 0; });
    EXPECT_EQ(add.rule().trigger, RemapTrigger::press);

    // In the swap section a double press cannot add modifiers: the kind goes back to key, keeping its key.
    add.edit([](RemapRule& r) {
        // The trigger is press at this point, so the modifiers kind is allowed and survives this
        // edit. Only the change to a double press below forces it back.
        r.target.kind = K::modifiers;
        r.target.key = KeyCombo{11, 0x100};
    });
    add.edit([](RemapRule& r) { r.trigger = RemapTrigger::double_; });
    EXPECT_EQ(add.rule().target.kind, K::key);
    EXPECT_EQ(add.rule().target.key, (KeyCombo{11, 0x100}));
    EXPECT_TRUE(add.saveButton()->isEnabled());
    add.save();
    ASSERT_EQ(model.rules.get().size(), 1u);

    // An existing rule: the other title, the delete button, saved in place.
    RemapRule other = keyRule(1);
    // Another rule in front moves the saved one to index 1. A save that wrote to the first place
    // or appended a copy would fail the size and id checks below.
    model.rules.modify([&other](auto& rules) { rules.insert(rules.begin(), other); });
    RemapEditSheet edit(views(), model.rules.get()[1], RemapSection::swap);
    EXPECT_EQ(edit.titleLabel()->text(), "入れ替えを編集");
    EXPECT_FALSE(edit.deleteButton()->isHidden());
    edit.edit([](RemapRule& r) { r.target.key = KeyCombo{12, 0}; });
    edit.save();
    ASSERT_EQ(model.rules.get().size(), 2u);
    EXPECT_EQ(model.rules.get()[1].target.key, (KeyCombo{12, 0}));
    EXPECT_EQ(model.rules.get()[0].id, other.id);

    // In the shortcut section tap-or-hold turns the default modifiers hold target into a sequence.
    RemapEditSheet tap(views(), keyRule(2), RemapSection::shortcut);
    EXPECT_EQ(tap.titleLabel()->text(), "割り当てを追加");
    EXPECT_EQ(tap.rule().target.kind, K::sequence);   // a key target has no place on the remap page
    // The change of trigger brings the hold target into use, and its kind is corrected in the same
    // edit, without the hold target being touched here.
    tap.edit([](RemapRule& r) { r.trigger = RemapTrigger::tapHold; });
    EXPECT_EQ(tap.rule().holdTarget.kind, K::sequence);
    EXPECT_EQ(tap.targetLabel(), "短く押したとき");
}

TEST_F(RemapEditorTest, SecondKeyLongPressLayersAndKeyboards) {
    RemapEditSheet sheet(views(), keyRule(0), std::nullopt);
    EXPECT_EQ(sheet.titleLabel()->text(), "割り当てを追加");
    EXPECT_EQ(sheet.targetLabel(), "代わりにすること");
    // The source is code 0 as well, so both keys of the pair are the same one. That raises the
    // warning and blocks saving until the second code differs.
    sheet.edit([](RemapRule& r) {
        r.trigger = RemapTrigger::simultaneous;
        r.secondCode = 0;
    });
    EXPECT_TRUE(sheet.showsSecondKeyWarning());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.edit([](RemapRule& r) { r.secondCode = 1; });
    EXPECT_FALSE(sheet.showsSecondKeyWarning());
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    // A stored long press outside the five marks no segment and is kept.
    RemapRule odd = keyRule(3);
    odd.trigger = RemapTrigger::longPress;
    odd.longPress = 0.7;
    RemapEditSheet stored(views(), odd, std::nullopt);
    EXPECT_EQ(stored.longPressShown(), std::nullopt);
    // The rule was not in the model, so saving appends it and back() finds it. The value is never
    // recalculated on the way, which is why an exact comparison with 0.7 holds.
    stored.save();
    EXPECT_EQ(model.rules.get().back().longPress, 0.7);

    // The either-side box is for side modifiers, not for a layer alone.
    sheet.edit([](RemapRule& r) { r.requiredMods = SideMod::kana; });
    EXPECT_FALSE(sheet.showsAnySide());
    sheet.edit([](RemapRule& r) { r.requiredMods = SideMod::kana | SideMod::rcmd; });
    EXPECT_TRUE(sheet.showsAnySide());

    // The keyboard row: absent with one kind and no type; "only the recorded one" before any recording
    // stores 0 with the warning, which a recording replaces.
    desktop.keyboards = std::vector<std::string>{"Apple Internal Keyboard"};
    // An edit that changes nothing still runs the sheet's corrections and update, so the checks
    // that follow see the keyboard list just assigned.
    sheet.edit([](RemapRule&) {});
    EXPECT_FALSE(sheet.showsKeyboardRow());
    desktop.keyboards = std::vector<std::string>{"Apple Internal Keyboard", "HHKB"};
    sheet.edit([](RemapRule&) {});
    EXPECT_TRUE(sheet.showsKeyboardRow());
    sheet.edit([](RemapRule& r) { r.keyboardType = 0; });
    EXPECT_EQ(sheet.keyboardNote(), "キーを、使いたいキーボードで記録し直してください。");
    EXPECT_EQ(sheet.keyboardNoteColor(), Theme::warn);
    sheet.setRecordedKeyboard(40);
    EXPECT_EQ(sheet.rule().keyboardType, 40);
    EXPECT_EQ(sheet.keyboardNoteColor(), Theme::sub);
    // Back to one kind of keyboard, but the rule now holds type 40. The row has to stay, or the
    // user could neither see nor lift that restriction.
    desktop.keyboards = std::vector<std::string>{"Apple Internal Keyboard"};
    sheet.edit([](RemapRule&) {});
    EXPECT_TRUE(sheet.showsKeyboardRow());

    // Scope only without applications can be saved.
    sheet.edit([](RemapRule& r) { r.appScope = AppScope::only; });
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

TEST_F(RemapEditorTest, DeleteAndCancel) {
    RemapRule rule = keyRule(0);
    rule.target.key = KeyCombo{11, 0};
    model.rules.set({rule});
    {
        RemapEditSheet sheet(views(), rule, RemapSection::swap);
        sheet.edit([](RemapRule& r) { r.fromCode = 5; });
        // The changed source code exists only in the sheet, so rejecting it must leave the stored
        // rule equal in every field.
        sheet.reject();
    }
    EXPECT_EQ(model.rules.get().front(), rule);
    RemapEditSheet sheet(views(), rule, RemapSection::swap);
    EXPECT_EQ(sheet.deleteMessage(), rule.fromText() + " → " + rule.toText());
    // One answer is queued and the first confirmation uses it up, keeping the rule. The second
    // call gets the default answer of the fake dialogs, which deletes it.
    dialogs.buttonAnswers = {1};
    sheet.confirmDelete();
    EXPECT_EQ(dialogs.alerts.back().title, "この割り当てを削除しますか？");
    EXPECT_EQ(model.rules.get().size(), 1u);
    sheet.confirmDelete();
    EXPECT_TRUE(model.rules.get().empty());
}

TEST_F(RemapEditorTest, TheTargetEditorsGroupsAndRanges) {
    RemapTarget target = RemapTarget::make(K::key);
    // The four editors below share this binding, so a change made through one of them is a change
    // to the same target.
    auto bind = Binding<RemapTarget>::of(target);
    TargetEditor swap(views(), bind, {K::key, K::modifiers}, {});
    ASSERT_EQ(swap.shownGroups().size(), 1u);
    EXPECT_EQ(swap.shownGroups()[0].first, "キーを送る");
    TargetEditor one(views(), bind, {K::key}, {});
    ASSERT_EQ(one.shownGroups().size(), 1u);
    EXPECT_LE(childOf<ChoiceTilesBase>(one.groupWidgets()[0])->maximumWidth(), 150);
    // The press kinds fall into five groups, the last without a title. The hold kinds are one
    // fewer, 17 against 18, and make only four groups.
    TargetEditor all(views(), bind, RemapEditSheet::mainKinds(RemapTrigger::press, std::nullopt), {});
    ASSERT_EQ(all.shownGroups().size(), 5u);
    EXPECT_EQ(all.shownGroups()[4].first, "");
    TargetEditor noNone(views(), bind, RemapEditSheet::holdKinds(std::nullopt), {});
    EXPECT_EQ(noNone.shownGroups().size(), 4u);
    EXPECT_EQ(icon(K::clipboard), "content_paste_search");

    // The range table, for every writer of the kind.
    auto through = [&](K from, std::int64_t amount, K to) {
        // The first refresh lets the editor take in the starting kind, so that the second one sees
        // a real change of kind and adjusts the amount through the binding.
        target.kind = from;
        target.amount = amount;
        all.refresh();
        target.kind = to;
        all.refresh();
        return target.amount;
    };
    // An amount that fits the new kind is kept, as 5 is from scroll to heading. One that doesn't
    // fit gives way to a value of the new kind: 20 becomes 3 for scroll, 3 becomes 20 for move,
    // and 10 becomes 2 for heading.
    EXPECT_EQ(through(K::move, 20, K::scroll), 3);
    EXPECT_EQ(through(K::scroll, 3, K::move), 20);
    EXPECT_EQ(through(K::scroll, 5, K::heading), 5);
    EXPECT_EQ(through(K::move, 10, K::heading), 2);
    EXPECT_EQ(through(K::heading, 3, K::scroll), 3);

    // A sequence is seeded from a set key only; an unset one leaves the list empty until a key is recorded.
    RemapTarget escape = RemapTarget::make(K::key);
    // The kind is set before kindChanged runs, and the key of the former kind is still in the
    // target. That key, 53 for escape, becomes the first entry of the sequence.
    escape.kind = K::sequence;
    TargetEditor::kindChanged(escape);
    EXPECT_EQ(escape.keys, (std::vector<KeyCombo>{KeyCombo{53, 0}}));
    RemapTarget unset = RemapTarget::make(K::key);
    unset.key = KeyCombo{RemapRule::unsetCode, 0};
    unset.kind = K::sequence;
    TargetEditor::kindChanged(unset);
    EXPECT_TRUE(unset.keys.empty());
    RemapRule rule = RemapPane::newRule(model, RemapSection::shortcut);
    // A source key alone does not make a new rule of the shortcut section valid.
    rule.fromCode = 0;
    EXPECT_FALSE(rule.isValid());
    unset.keys = {KeyCombo{1, 0}};
    TargetEditor::kindChanged(unset);
    EXPECT_EQ(unset.keys.size(), 1u);
}

TEST_F(RemapEditorTest, TheKeyListAndTheEmptyChoices) {
    RemapTarget target = RemapTarget::make(K::sequence);
    TargetEditor editor(views(), Binding<RemapTarget>::of(target), {K::sequence, K::palette, K::macro}, {});
    EXPECT_EQ(editor.keyRecorders().size(), 0u);
    // Ten keys is the limit. A new entry starts as code 36, the Return key, and once the list is
    // full the button is disabled and addKey itself does nothing, so the limit holds for direct
    // calls too.
    for (int i = 0; i < 10; ++i) editor.addKey();
    EXPECT_EQ(target.keys.size(), 10u);
    EXPECT_EQ(target.keys.back(), (KeyCombo{36, 0}));
    EXPECT_FALSE(editor.addKeyButton()->isEnabled());
    editor.addKey();
    EXPECT_EQ(target.keys.size(), 10u);
    editor.removeKey(0);
    EXPECT_TRUE(editor.addKeyButton()->isEnabled());
    EXPECT_EQ(editor.keyRecorders().size(), 9u);

    target.kind = K::palette;
    editor.refresh();
    EXPECT_EQ(editor.notes(), std::vector<std::string>{"パレットがまだありません。左の「パレット」で追加してください。"});
    target.kind = K::macro;
    editor.refresh();
    EXPECT_EQ(editor.notes(), std::vector<std::string>{"マクロがまだありません。左の「マクロ」で追加してください。"});

    // With items, a tile each; an id that names none selects no tile.
    RemapServices s = views();
    const Uuid first = Uuid::random();
    // The second item gets a new id on each call, so only the first can be compared after a click.
    // Its id is made once, outside the lambda.
    s.items.macros = [first] { return std::vector<TargetItems::Item>{{first, "朝の支度"}, {Uuid::random(), "片付け"}}; };
    target.macro = Uuid::random();
    TargetEditor items(s, Binding<RemapTarget>::of(target), {K::macro}, {});
    auto* tiles = childOf<ChoiceTilesBase>(items.kindEditor());
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->tiles().size(), 2u);
    for (auto* t : tiles->tiles()) EXPECT_FALSE(t->selected());
    tiles->tiles()[0]->click();
    EXPECT_EQ(target.macro, first);
}

TEST_F(RemapEditorTest, ThePickers) {
    // The same id is listed twice on purpose: one remove has to take out both entries, which
    // empties the list and brings up the note.
    std::vector<std::string> apps{"com.apple.Safari", "com.apple.Safari"};
    AppListEditor list(views(), Binding<std::vector<std::string>>::of(apps));
    EXPECT_FALSE(list.showsNote());
    list.remove("com.apple.Safari");
    EXPECT_TRUE(apps.empty());
    EXPECT_TRUE(list.showsNote());
    apps = {"com.apple.mail"};
    // Mail is already in the list, so of the three chosen paths only Safari and Chrome are added,
    // in the order chosen and after the existing entry.
    dialogs.openAnswers = {std::vector<std::filesystem::path>{"/Applications/Safari.app", "/System/Applications/Mail.app",
                                                              "/Applications/Google Chrome.app"}};
    list.choose();
    EXPECT_TRUE(dialogs.panels.back().multiple);
    EXPECT_EQ(apps, (std::vector<std::string>{"com.apple.mail", "com.apple.Safari", "com.google.Chrome"}));
    EXPECT_EQ(list.rowTexts().front(), "Mail.app");

    std::uint32_t mods = 0x1000 | KeyCombo::fn;
    ModifierPicker picker(Binding<std::uint32_t>::of(mods));
    EXPECT_TRUE(picker.box(0x1000)->isChecked());
    EXPECT_FALSE(picker.box(0x100)->isChecked());
    // The picker changes only the bit of the clicked box. The fn bit survives: 0x1000 + 0x100 +
    // 0x20000 gives 0x21100.
    picker.box(0x100)->click();
    EXPECT_EQ(mods, 0x21100u);
    std::uint32_t drag = 0x800;
    WindowModsPicker window(Binding<std::uint32_t>::of(drag));
    EXPECT_EQ(window.box(0x800), nullptr);
    // Bit 0x800 has no box here, so the user cannot clear it, and a click on another box must keep
    // it: 0x800 + 0x200 = 0xA00.
    window.box(0x200)->click();
    EXPECT_EQ(drag, 0xA00u);
}

TEST_F(RemapEditorTest, TheMenuPathsTypedPart) {
    using P = std::vector<std::string>;
    struct Case {
        const char* typed;
        std::optional<P> path;
    };
    // Parts are split at the slash, trimmed of ASCII and full-width spaces and tabs, and dropped
    // when empty. Fewer than two remaining parts give no path, so a lone title is refused even
    // with slashes around it.
    const Case cases[] = {
        {"ファイル/保存", P{"ファイル", "保存"}},
        {"ファイル / 保存", P{"ファイル", "保存"}},
        {"　ファイル\t/ 保存 ", P{"ファイル", "保存"}},
        {"ファイル//保存", P{"ファイル", "保存"}},
        {"ファイル", std::nullopt},
        {" / ファイル / ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuPathEditor::parseTyped(c.typed), c.path) << c.typed;
    EXPECT_EQ(MenuPathEditor::display({"A", "B"}), "「A」の「B」");
    EXPECT_EQ(MenuPathEditor::display({}), "まだ選択していません");

    P path{"ファイル", "新規フォルダ"};
    MenuPathEditor editor(views(), Binding<P>::of(path), {"com.apple.finder"});
    EXPECT_EQ(editor.typed(), "ファイル / 新規フォルダ");
    editor.setTyped("編集");
    // A single part does not parse, so applying it leaves the bound path as it was.
    editor.applyTyped();
    EXPECT_EQ(path, (P{"ファイル", "新規フォルダ"}));
    editor.setTyped("編集 / コピー");
    editor.applyTyped();
    EXPECT_EQ(path, (P{"編集", "コピー"}));
    EXPECT_EQ(editor.displayText(), "「編集」の「コピー」");
}

TEST_F(RemapEditorTest, KeysTakenByTheCaptureReachNoSheetButton) {
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    // The filter sees the application's Qt events before the sheet does and hands them to the
    // desktop, which passes them to the running capture. The program was brought to the front
    // first so that its own window is the one being typed in.
    platform::OwnKeyFilter filter([this](platform::Event& e) { return desktop.ownWindowEvent(e); });
    filter.install();
    RemapRule rule = RemapPane::newRule(model, RemapSection::swap);
    RemapEditSheet sheet(views(), rule, RemapSection::swap);
    sheet.show();
    int finished = 0;
    // QDialog emits finished whether it is accepted or rejected, so a zero count rules out both
    // Escape and Return having reached the sheet.
    QObject::connect(&sheet, &QDialog::finished, [&finished] { ++finished; });

    // Escape ends the capture only; Return is the key recorded, and the unsaved rule stays open.
    sheet.sourceRecorder()->click();
    EXPECT_TRUE(model.recording.get());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.sourceRecorder()->capture().listening.get());
    sheet.sourceRecorder()->click();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.rule().fromCode, 36u);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(model.rules.get().empty());
    EXPECT_TRUE(sheet.isVisible());

    // A kind tile that removes an idle key recorder mid-capture leaves the keys held back.
    sheet.edit([](RemapRule& r) { r.target.kind = RemapTargetKind::key; });
    sheet.sourceRecorder()->click();
    sheet.edit([](RemapRule& r) { r.target.kind = RemapTargetKind::modifiers; });
    // The replaced widgets may be waiting for deletion, and no event loop runs here to carry it
    // out. Flushing those events destroys them now, while the source recorder still listens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(model.recording.get());
    EXPECT_TRUE(sheet.sourceRecorder()->capture().listening.get());
    sheet.sourceRecorder()->click();
    EXPECT_FALSE(model.recording.get());
}

// Every tile of the editor keeps its short title on one line, chosen or not, and stays inside the
// form's width; the sentence spaces a key name after the Japanese before it.
TEST_F(RemapEditorTest, TileTitlesStayWholeInsideTheForm) {
    RemapRule rule = keyRule(std::uint32_t(KeyCode::capsLock));
    // Tap-or-hold shows the editors of both the main and the hold target, so the check covers the
    // tiles of both.
    rule.trigger = RemapTrigger::tapHold;
    rule.target = RemapTarget::make(RemapTargetKind::clipboard);
    rule.holdTarget = RemapTarget::make(RemapTargetKind::sequence);
    rule.holdTarget.keys = {KeyCombo{53, 0}};
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        for (std::optional<RemapSection> section : {std::optional<RemapSection>(), std::optional(RemapSection::shortcut)}) {
            RemapEditSheet sheet(views(), rule, section);
            sheet.show();
            QCoreApplication::processEvents();
            auto* scroll = sheet.findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            QWidget* view = scroll->viewport();
            int tiles = 0;
            for (QAbstractButton* b : sheet.findChildren<QAbstractButton*>()) {
                auto* tile = dynamic_cast<OptionFace*>(b);
                // Other buttons, hidden tiles and tiles that do not fill their cell are skipped.
                // The count checked after the loop keeps the test from passing when nothing
                // matched.
                if (!tile || !tile->isVisibleTo(&sheet) || !tile->fill()) continue;
                ++tiles;
                const ThemeLabel& title = tile->titleLabel();
                const QStringList lines = title.linesAt(title.contentsRect().width());
                EXPECT_EQ(lines.size(), 1) << tile->label() << " in " << lines.join("/").toStdString();
                const QRect r(tile->mapTo(view, QPoint()), tile->size());
                // QRect::right() is the last pixel inside the rectangle, so the furthest allowed
                // value is the width less one.
                EXPECT_LE(r.right(), view->width() - 1) << tile->label();
                EXPECT_GE(r.left(), 0) << tile->label();
            }
            EXPECT_GT(tiles, 12);
        }
    }
    // The forced look is global state, so it is lifted again for whatever runs next.
    Theme::force(std::nullopt);
    const std::string sentence = rule.sentence();
    EXPECT_NE(sentence.find("押し続けたら esc"), std::string::npos) << sentence;
}

} // namespace
} // namespace varnok::testing
