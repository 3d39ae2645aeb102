// The model's macro trash on the virtual clock: deleting with the rules and palette items that run
// a macro, undo, restoring from the trash view, removing for good, the keep period when read, and
// two models sharing one folder that change the trash at once.

#include "support/AppModelFixture.h"
#include "macro/MacrosFile.h"
#include "palette/PalettesFile.h"

#include <cmath>

namespace varnok::testing {
namespace {

// Points a rule at one macro by id. That id in the target ties the rule to the macro, so deleting
// the macro has to take the rule along.
RemapRule runsMacro(const Uuid& macro) {
    RemapRule r = RemapRule::make(true, 7, 0, RemapTrigger::press);
    r.target = RemapTarget::make(RemapTargetKind::macro);
    r.target.macro = macro;
    return r;
}

PaletteItem itemFor(const Uuid& macro) {
    PaletteItem i = PaletteItem::make(PaletteItem::Kind::macro, "M");
    i.macro = macro;
    return i;
}

// Names come in list order, so a comparison checks positions as well as membership.
std::vector<std::string> macroNames(const AppModel& m) {
    std::vector<std::string> out;
    for (const auto& x : m.macros.get()) out.push_back(x.name);
    return out;
}

std::vector<std::string> trashNames(const AppModel& m) {
    std::vector<std::string> out;
    for (const auto& e : m.macroTrash.get()) out.push_back(e.macro.name);
    return out;
}

// Tests call prepared() for a loaded model in a known state, then compare the model's lists with
// what trashOnDisk() reads back from the file.
class TrashModelTest : public ModelFixture {
public:
    TrashModelTest() { services.host.setMachineName("Studio"); }
    // Rules 1 and 3 and palette item 1 use the target, with unrelated neighbours around them. A
    // deletion must therefore pick from the middle, and an undo shows where each thing returns.
    AppModel& prepared() {
        AppModel& m = loaded();
        m.macros.set({first, target, last});
        m.rules.set({keyRule(1, 2), runsMacro(target.id), keyRule(3, 4), runsMacro(target.id)});
        KeyPalette p = KeyPalette::make("P", {PaletteItem::make(PaletteItem::Kind::text, "A", "a"), itemFor(target.id),
                                              PaletteItem::make(PaletteItem::Kind::text, "B", "b")});
        m.palettes.set({p});
        // The setup's own delayed saves come due here, so that file times a test takes afterwards
        // are not disturbed by them.
        clock.advance(AppModel::macrosSaveDelay);
        // Without this, a test's undo() could meet the setup's steps instead of the deletion it
        // made. The notice is cleared for the same reason.
        m.undoManager().removeAllActions();
        m.notice.set(std::nullopt);
        return m;
    }
    fs::path trashFile() const { return localFolder() / "macros-trash.json"; }
    // Reads the file afresh instead of asking the model, because the two may differ, as with
    // expired entries.
    std::vector<TrashedMacro> trashOnDisk() const {
        return MacroTrash::load(*store, trashFile(), nullptr).value.entries;
    }

    Macro first = Macro::make("最初");
    Macro target = Macro::make("消す", {MacroStep::make(MacroStep::Kind::wait)});
    Macro last = Macro::make("最後");
};

TEST_F(TrashModelTest, DeletingTakesTheRulesAndItemsAndUndoPutsThemBack) {
    AppModel& m = prepared();
    const auto rulesBefore = m.rules.get();
    // Taken before the deletion, so that the later comparison proves the palette file was written
    // again.
    const auto modifiedBefore = store->modified(localFolder() / "palettes.json");
    m.deleteMacro(target.id);

    EXPECT_EQ(macroNames(m), (std::vector<std::string>{"最初", "最後"}));
    EXPECT_EQ(m.rules.get(), (std::vector<RemapRule>{rulesBefore[0], rulesBefore[2]}));
    EXPECT_EQ(m.palettes.get()[0].items.size(), 2u);
    ASSERT_EQ(m.macroTrash.get().size(), 1u);
    // A copy, since the undo further down empties the list it comes from.
    const TrashedMacro e = m.macroTrash.get()[0];
    EXPECT_EQ(e.machine, "Studio");
    // The time is kept in whole seconds, rounded down.
    EXPECT_EQ(e.deletedAt, std::floor(clock.now()));
    EXPECT_EQ(e.rules.size(), 2u);
    EXPECT_EQ(e.paletteItems.size(), 1u);
    EXPECT_EQ(noticeText(), "「消す」をゴミ箱に入れました（⌘Z で戻せます）");
    EXPECT_FALSE(noticeFailed());
    EXPECT_EQ(m.undoManager().undoActionName(), "マクロの削除");

    // The four files.
    clock.advance(AppModel::macrosSaveDelay);
    EXPECT_EQ(loadMacros(*store, localFolder() / "macros.json").value, m.macros.get());
    EXPECT_EQ(rulesIn(localFolder()), m.rules.get());
    EXPECT_EQ(loadPalettes(*store, localFolder() / "palettes.json").value, m.palettes.get());
    EXPECT_NE(store->modified(localFolder() / "palettes.json"), modifiedBefore);
    EXPECT_EQ(trashOnDisk().size(), 1u);
    // After its own write the model's remembered time must equal the file's.
    EXPECT_EQ(m.macroTrashModified(), store->modified(trashFile()));

    m.undoManager().undo();
    EXPECT_EQ(macroNames(m), (std::vector<std::string>{"最初", "消す", "最後"}));
    // With any count but 3 the list is not indexed, and the empty item makes the next check fail
    // instead.
    const PaletteItem kept = m.palettes.get()[0].items.size() == 3 ? m.palettes.get()[0].items[1] : PaletteItem{};
    EXPECT_EQ(kept.macro, target.id);
    // The macro and the palette item return to their old places, but the rules go to the end: 0 1
    // 2 3 became 0 2 on deletion and is 0 2 1 3 after the undo.
    EXPECT_EQ(m.rules.get(), (std::vector<RemapRule>{rulesBefore[0], rulesBefore[2], rulesBefore[1], rulesBefore[3]}));
    EXPECT_TRUE(m.macroTrash.get().empty());
    // The clock has not moved since the undo, so the trash file is written at once and not after
    // the save delay.
    EXPECT_TRUE(trashOnDisk().empty());

    m.undoManager().redo();   // deletes again
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"消す"});
}

// Restoring puts the macro last, while undoing a deletion puts it back between its old neighbours.
// It also selects the macro and closes the trash view, which is why both are set to something else
// first.
TEST_F(TrashModelTest, RestoringFromTheViewAppendsSelectsAndLeavesTheTrash) {
    AppModel& m = prepared();
    m.deleteMacro(target.id);
    m.showMacroTrash.set(true);
    m.macroSelection.set(first.id);
    m.restoreMacro(target.id);
    EXPECT_EQ(macroNames(m), (std::vector<std::string>{"最初", "最後", "消す"}));
    EXPECT_EQ(m.macroSelection.get(), target.id);
    EXPECT_FALSE(m.showMacroTrash.get());
    EXPECT_EQ(noticeText(), "「消す」を元に戻しました");
    EXPECT_EQ(m.undoManager().undoActionName(), "マクロを元に戻す");
    EXPECT_TRUE(m.macroTrash.get().empty());

    m.showMacroTrash.set(true);
    m.undoManager().undo();
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"消す"});
    EXPECT_EQ(macroNames(m), (std::vector<std::string>{"最初", "最後"}));
}

TEST_F(TrashModelTest, TheSelectionMovesToTheFirstMacroLeft) {
    AppModel& m = prepared();
    m.macroSelection.set(target.id);
    m.deleteMacro(target.id);
    EXPECT_EQ(m.macroSelection.get(), first.id);
    m.macroSelection.set(last.id);
    // Deletion times are whole seconds, so the pause gives each entry its own time. The list
    // checked at the end runs from newest to oldest.
    clock.advance(1);
    m.deleteMacro(first.id);
    EXPECT_EQ(m.macroSelection.get(), last.id);   // another macro's deletion leaves it
    clock.advance(1);
    m.deleteMacro(last.id);
    EXPECT_EQ(m.macroSelection.get(), std::nullopt);
    EXPECT_EQ(trashNames(m), (std::vector<std::string>{"最後", "最初", "消す"}));
}

TEST_F(TrashModelTest, OneIdDeletedTwiceKeepsOneEntry) {
    AppModel& m = prepared();
    m.deleteMacro(target.id);
    // The macro is back under the same id while its entry still lies in the trash, so the next
    // deletion meets an entry for that id.
    m.addMacro(target);   // back by another way (another Mac's file, a draft)
    // The minute makes the two deletions' times differ, so the check below shows that the newer
    // one was kept.
    clock.advance(60);
    m.deleteMacro(target.id);
    ASSERT_EQ(m.macroTrash.get().size(), 1u);
    EXPECT_EQ(m.macroTrash.get()[0].deletedAt, std::floor(clock.now()));
    m.deleteMacro(Uuid::random());   // no such macro: nothing, no notice
    EXPECT_EQ(m.macroTrash.get().size(), 1u);
}

// Removing and emptying both reach the file without the clock moving. Afterwards the two undo
// calls restore neither macro, so only the third one remains.
TEST_F(TrashModelTest, RemovingAndEmptyingCannotBeUndone) {
    AppModel& m = prepared();
    m.deleteMacro(target.id);
    m.deleteMacro(first.id);
    m.removeFromMacroTrash(target.id);
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"最初"});
    EXPECT_EQ(trashOnDisk().size(), 1u);
    m.emptyMacroTrash();
    EXPECT_TRUE(trashOnDisk().empty());
    // The deletions' own steps find nothing to put back.
    m.undoManager().undo();
    m.undoManager().undo();
    EXPECT_EQ(macroNames(m), std::vector<std::string>{"最後"});
}

TEST_F(TrashModelTest, EntriesPastTheKeepPeriodLeaveWhenRead) {
    // Has to be set before the model loads, because the period is applied while the trash is read.
    services.defaults.set(FeatureSwitch::trashDaysKey, 7);
    auto entry = [&](const std::string& name, double daysAgo) {
        TrashedMacro e;
        e.macro = Macro::make(name);
        // The clock counts seconds and a day has 86400, so 6 days lie inside the period of 7 and 8
        // days lie outside it.
        e.deletedAt = clock.now() - daysAgo * 86400;
        return e;
    };
    MacroTrash::save(*store, TrashContent{{entry("6日", 6), entry("8日", 8)}, {}}, trashFile());
    AppModel& m = loaded();
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"6日"});
    EXPECT_EQ(trashOnDisk().size(), 2u);   // until the next write
    EXPECT_EQ(m.notice.get(), std::nullopt);
}

TEST_F(TrashModelTest, ThePollReadsATrashChangedOnThisMacToo) {
    AppModel& m = prepared();
    m.deleteMacro(target.id);
    TrashedMacro other;
    other.macro = Macro::make("よそで消した");
    other.deletedAt = clock.now() - 100;
    // Written past the model, which still holds its own entry for the deleted macro.
    MacroTrash::save(*store, TrashContent{{other}, {}}, trashFile());
    // Moves the file's time well away from the model's own write, so the change shows even where
    // file times are coarse.
    fs::last_write_time(trashFile(), fs::last_write_time(trashFile()) + std::chrono::seconds(5));
    m.notice.set(std::nullopt);
    clock.advance(AppModel::pollInterval);
    // The file's list replaces the one in memory, so the model's own entry is gone.
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"よそで消した"});
    EXPECT_EQ(m.notice.get(), std::nullopt);
}

TEST_F(TrashModelTest, AFailedWriteSaysSoAndKeepsTheList) {
    AppModel& m = prepared();
    // A directory with something in it stands where the file belongs, so the write cannot succeed.
    fs::create_directories(trashFile() / "in-the-way");
    m.deleteMacro(target.id);
    EXPECT_TRUE(noticeFailed());
    // Only the start is compared, because the reason in the brackets depends on the system.
    EXPECT_EQ(noticeText().rfind("ゴミ箱を書き込めませんでした（", 0), 0u) << noticeText();
    EXPECT_EQ(trashNames(m), std::vector<std::string>{"消す"});
    fs::remove_all(trashFile());
    // With the path clear again, emptying writes a file even though the list has no entries.
    m.emptyMacroTrash();
    EXPECT_TRUE(fs::exists(trashFile()));
}

TEST_F(TrashModelTest, ADeletionWhileTheFileHasNotArrivedIsWrittenOnceItHas) {
    useSharedMode();
    const fs::path shared = sharedFolder() / "macros-trash.json";
    // The placeholder stands for a shared file that exists but has not arrived. It is there before
    // prepared() so that the first reading meets it.
    write(Store::placeholder(shared), "");
    AppModel& m = prepared();
    EXPECT_EQ(m.notice.get(), std::nullopt);   // a reading says nothing
    m.deleteMacro(target.id);
    EXPECT_TRUE(noticeFailed());
    // The entry stays in memory only, and no new file appears beside the placeholder.
    EXPECT_FALSE(fs::exists(shared));

    TrashedMacro there;
    there.macro = Macro::make("向こう");
    there.deletedAt = clock.now() - 100;
    // Plays the arrival: the placeholder goes and the real file takes its place with an older
    // entry from elsewhere.
    fs::remove(Store::placeholder(shared));
    MacroTrash::save(*store, TrashContent{{there}, {}}, shared);
    m.notice.set(std::nullopt);
    clock.advance(AppModel::pollInterval);
    // The poll merges the waiting deletion with the arrived entry, newest first, and writes the
    // result back, as the next check shows.
    EXPECT_EQ(trashNames(m), (std::vector<std::string>{"消す", "向こう"}));
    EXPECT_EQ(MacroTrash::load(*store, shared, nullptr).value.entries, m.macroTrash.get());
    EXPECT_EQ(m.notice.get(), std::nullopt);
}

// A second Mac: its own desktop, clock and model over the same shared folder.
class TwoMacsTrashTest : public TrashModelTest {
public:
    TwoMacsTrashTest() : other("trash-other-mac") {
        other.services.host.setMachineName("Office");
        for (Store* s : {store, other.store}) {
            s->setSharedPlace(SharedPlace::folder);
            s->setCustomFolder(root / "Shared");
            s->setMode(SyncMode::dropbox);
        }
        // Saved before either model loads, so both start from the same macros with the same ids.
        saveMacros(*store, {first, target, last}, root / "Shared" / "macros.json");
    }
    // Drops the second model while the desktop and clock in its fixture still exist, since members
    // are destroyed only after this body.
    ~TwoMacsTrashTest() override { other.core->dropModel(); }
    AppModel& here() { return loaded(); }
    // Loads at the moment of the call, so whatever the first Mac has written by then is the second
    // one's starting state.
    AppModel& there() {
        AppModel& m = other.make();
        m.load();
        return m;
    }
    // This Mac polls first, so what the other writes in the same round reaches it only in the next
    // one. The tests therefore call this twice.
    void pollBoth() {
        clock.advance(AppModel::pollInterval);
        other.clock.advance(AppModel::pollInterval);
    }
    ModelOverDesktop other;
};

TEST_F(TwoMacsTrashTest, BothDeleteAtOnceAndBothEntriesStay) {
    AppModel& a = here();
    AppModel& b = there();
    a.deleteMacro(first.id);
    b.deleteMacro(last.id);
    pollBoth();
    pollBoth();
    EXPECT_EQ(a.macroTrash.get().size(), 2u);
    EXPECT_EQ(b.macroTrash.get(), a.macroTrash.get());
    // Finds the entry by id, so the check does not depend on the order of the two deletions.
    EXPECT_EQ(a.macroTrash.get()[0].macro.id == last.id ? a.macroTrash.get()[0].machine : a.macroTrash.get()[1].machine,
              "Office");
}

TEST_F(TwoMacsTrashTest, OneRestoresAndDeletesWhileTheOtherEmpties) {
    AppModel& a = here();
    a.deleteMacro(first.id);
    AppModel& b = there();
    // The second Mac must know the entry before it empties the trash, or the test would show
    // nothing.
    ASSERT_EQ(trashNames(b), std::vector<std::string>{"最初"});
    a.restoreMacro(first.id);
    a.deleteMacro(last.id);
    // Emptying covers the entry this Mac knows, not the one deleted elsewhere meanwhile. The
    // restored macro's entry must not come back either.
    b.emptyMacroTrash();
    pollBoth();
    pollBoth();
    // The deletion made while the other emptied is never lost.
    EXPECT_EQ(trashNames(a), std::vector<std::string>{"最後"});
    EXPECT_EQ(trashNames(b), std::vector<std::string>{"最後"});
}

} // namespace
} // namespace varnok::testing
