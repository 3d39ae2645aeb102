// The model's macros: undo steps in bursts, the delayed write, the poll that waits for it, the
// history, the list operations and the program's URLs.

#include "support/AppModelFixture.h"

#include "base/Json.h"
#include "macro/MacroRunLog.h"
#include "macro/MacrosFile.h"
#include "support/MacroLinks.h"

namespace varnok::testing {
namespace {

class MacroModelTest : public ::testing::Test, public MacroLinks, public ModelOverDesktop {
public:
    MacroModelTest() : ModelOverDesktop("macro-model", {MacroLinks::feature()}) {}
    ~MacroModelTest() override { core->dropModel(); }

    AppModel& loaded() {
        model = &make();
        model->load();
        return *model;
    }
    fs::path localFile() const { return store->folder(SyncMode::local) / "macros.json"; }
    std::vector<Macro> onDisk(const fs::path& file) const { return loadMacros(*store, file).value; }
    void rename(const std::string& name) {
        model->macros.modify([&](MacroSeries& l) { l.at(0).name = name; });
    }
    std::string noticeText() const { return model->notice.get() ? model->notice.get()->text : ""; }

    AppModel* model = nullptr;
    Macro first = Macro::make("最初", {MacroStep::make(MacroStep::Kind::wait)});
};

TEST_F(MacroModelTest, EditsInABurstAreOneUndoStepAndOneWrite) {
    saveMacros(*store, {first}, localFile());
    AppModel& m = loaded();
    EXPECT_EQ(m.macroSelection.get(), first.id);
    const auto dateBefore = fs::last_write_time(localFile());
    for (const char* name : {"a", "ab", "abc"}) {
        rename(name);
        clock.advance(0.4);
    }
    EXPECT_EQ(fs::last_write_time(localFile()), dateBefore);   // 0.4 s after the last edit: not yet
    clock.advance(0.2);
    EXPECT_EQ(onDisk(localFile()).at(0).name, "abc");
    EXPECT_EQ(m.undoManager().undoActionName(), "マクロの編集");
    m.undoManager().undo();
    EXPECT_EQ(m.macros.get().at(0).name, "最初");
    EXPECT_FALSE(m.undoManager().canUndo());
    m.undoManager().redo();
    EXPECT_EQ(m.macros.get().at(0).name, "abc");
    EXPECT_EQ(engine.lists.back().at(0).name, "abc");

    // Exactly 1.0 s joins the step; 1.5 s makes a new one.
    clock.advance(5);
    rename("x");
    clock.advance(1.0);
    rename("y");
    clock.advance(1.5);
    rename("z");
    m.undoManager().undo();
    EXPECT_EQ(m.macros.get().at(0).name, "y");
    m.undoManager().undo();
    EXPECT_EQ(m.macros.get().at(0).name, "abc");
}

// An edit right after an undo is a step of its own: it is not lost to the step undone, and it
// clears the redo stack.
TEST_F(MacroModelTest, AnEditRightAfterAnUndoIsAStepOfItsOwn) {
    saveMacros(*store, {first}, localFile());
    AppModel& m = loaded();
    rename("one");
    clock.advance(2);
    rename("two");
    m.undoManager().undo();
    EXPECT_EQ(m.macros.get().at(0).name, "one");
    clock.advance(0.3);
    rename("three");
    EXPECT_FALSE(m.undoManager().canRedo());
    m.undoManager().undo();
    EXPECT_EQ(m.macros.get().at(0).name, "one");
    m.undoManager().redo();
    EXPECT_EQ(m.macros.get().at(0).name, "three");
}

TEST_F(MacroModelTest, APendingWriteKeepsThePollFromReadingAndTheOwnWriteIsNoChange) {
    services.defaults.set("syncMode", std::string("dropbox"));
    const fs::path shared = store->folder(SyncMode::dropbox) / "macros.json";
    saveMacros(*store, {first}, shared);
    AppModel& m = loaded();
    clock.advance(2.8);
    rename("mine");
    Macro theirs = first;
    theirs.name = "theirs";
    saveMacros(*store, {theirs}, shared);
    fs::last_write_time(shared, fs::last_write_time(shared) + std::chrono::seconds(10));
    clock.advance(0.3);   // the poll at 3 s
    EXPECT_EQ(m.macros.get().at(0).name, "mine");
    clock.advance(0.4);   // the write: the last writer wins
    EXPECT_EQ(onDisk(shared).at(0).name, "mine");
    m.notice.set(std::nullopt);
    clock.advance(3);
    EXPECT_EQ(m.macros.get().at(0).name, "mine");
    EXPECT_EQ(m.notice.get(), std::nullopt);
}

TEST_F(MacroModelTest, APlaceholderAtStartStopsEveryWriteUntilTheFileArrives) {
    fs::create_directories(localFile().parent_path());
    std::ofstream(Store::placeholder(localFile())).close();
    AppModel& m = loaded();
    EXPECT_TRUE(m.notice.get() && m.notice.get()->failed);
    EXPECT_NE(noticeText().find("。それまで、この Mac で変えたマクロは保存しません"), std::string::npos) << noticeText();
    m.addMacro("new");
    clock.advance(1);
    EXPECT_FALSE(fs::exists(localFile()));
    EXPECT_TRUE(history.calls.empty());
}

TEST_F(MacroModelTest, HistoryIsSeededOnceAndRecordedAfterEachWrite) {
    saveMacros(*store, {first}, localFile());
    AppModel& m = loaded();
    m.addMacro("two");
    clock.advance(1);
    m.addMacro("three");
    m.persistMacros();
    EXPECT_EQ(history.calls, (std::vector<std::string>{"seed:1", "record:2", "record:3"}));
    // The folder comes along from the main thread: the queue never reads the store's place.
    EXPECT_EQ(history.folders, std::vector<fs::path>(3, macroDataFolder(*store)));
}

// The write waits its 0.6 s; a quit before then (a signal too) writes the last edit at once, once.
TEST_F(MacroModelTest, TheLastEditIsOnDiskWhenTheProgramQuits) {
    saveMacros(*store, {first}, localFile());
    AppModel& m = loaded();
    m.addMacro("two");
    clock.advance(1);
    rename("last");
    clock.advance(0.3);
    EXPECT_EQ(onDisk(localFile()).at(0).name, "最初");
    EXPECT_TRUE(m.macrosDirty());
    m.flushWrites();
    EXPECT_EQ(onDisk(localFile()).at(0).name, "last");
    EXPECT_FALSE(m.macrosDirty());
    EXPECT_EQ(history.calls, (std::vector<std::string>{"seed:1", "record:2", "record:2"}));
    // Nothing waits any more: the timer that was due writes nothing again.
    const auto written = fs::last_write_time(localFile());
    clock.advance(1);
    m.flushWrites();
    EXPECT_EQ(fs::last_write_time(localFile()), written);
    EXPECT_EQ(history.calls.size(), 3u);
}

TEST_F(MacroModelTest, DuplicateRenewsEveryIdAndAppendsTheCopy) {
    Macro src = first;
    src.steps[0].then.push_back(MacroStep::make(MacroStep::Kind::text));
    src.triggers.push_back(MacroTrigger::make(MacroTrigger::Kind::start, ""));
    saveMacros(*store, {src, Macro::make("二つ目")}, localFile());
    AppModel& m = loaded();
    m.duplicateMacro(Uuid::random());
    EXPECT_EQ(m.macros.get().size(), 2u);
    m.duplicateMacro(src.id);
    // A copy: the move below replaces the list.
    const Macro copy = m.macros.get().back();
    EXPECT_EQ(copy.name, "最初 のコピー");
    EXPECT_EQ(m.macroSelection.get(), copy.id);
    EXPECT_NE(copy.steps[0].then[0].id, src.steps[0].then[0].id);
    EXPECT_NE(copy.triggers[0].id, src.triggers[0].id);
    m.moveMacros({2}, 0);
    EXPECT_EQ(m.macros.get().front().id, copy.id);
}

// Every edit a step of its own, of several kinds and on different macros, while the macros left
// alone share their steps with the lists kept for undo: undoing gives back each earlier state in
// turn and redoing each later one. States are compared by their text, so that a change leaking
// into a shared list cannot pass unseen.
TEST_F(MacroModelTest, UndoAndRedoOverAHundredEditsGiveBackEveryState) {
    std::vector<Macro> start;
    for (int i = 0; i < 5; ++i)
        start.push_back(Macro::make("m" + std::to_string(i), {MacroStep::make(MacroStep::Kind::text)}));
    saveMacros(*store, start, localFile());
    AppModel& m = loaded();
    auto text = [&] { return writeJson(m.macros.get()).dump(); };
    std::vector<std::string> states{text()};
    for (int i = 0; i < 100; ++i) {
        clock.advance(1.5);
        const Uuid id = m.macros.get()[static_cast<std::size_t>(i) % 5].id;
        switch (i % 4) {
        case 0:
            m.updateMacro(id, [&](Macro& x) {
                if (x.steps.empty()) x.steps.push_back(MacroStep::make(MacroStep::Kind::text));
                x.steps[0].text += std::to_string(i);
            });
            break;
        case 1: m.updateMacro(id, [](Macro& x) { x.steps.push_back(MacroStep::make(MacroStep::Kind::key)); }); break;
        case 2:
            m.updateMacro(id, [](Macro& x) {
                if (x.steps.empty()) x.steps.push_back(MacroStep::make(MacroStep::Kind::wait));
                else x.steps.erase(x.steps.begin());
            });
            break;
        case 3: m.moveMacros({0}, 5); break;
        }
        states.push_back(text());
        ASSERT_NE(states.back(), states[states.size() - 2]) << i;
    }
    clock.runPending();
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        m.undoManager().undo();
        ASSERT_EQ(text(), states[i]) << i;
    }
    EXPECT_FALSE(m.undoManager().canUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        m.undoManager().redo();
        ASSERT_EQ(text(), states[i]) << i;
    }
    EXPECT_FALSE(m.undoManager().canRedo());
    clock.runPending();
    EXPECT_EQ(writeJson(make().macros.get()).dump(), states.back());   // and the cache holds the last
}

// An update is an undo step only when the macro changed, whichever member it changed; undo and
// redo give back the lists themselves, the macros left alone still sharing their members.
TEST_F(MacroModelTest, AnUpdateIsAnUndoStepOnlyWhenItChangesTheMacro) {
    struct Case {
        const char* name;
        std::function<void(Macro&)> change;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Macro&) {}, false},
        {"a field set to its value", [](Macro& x) { x.steps[0].text = x.steps[0].text; }, false},
        {"the triggers", [](Macro& x) { x.triggers.push_back(MacroTrigger::make(MacroTrigger::Kind::wake, "")); }, true},
        {"the Mac names", [](Macro& x) { x.offMacs.push_back("Mac"); }, true},
        {"a step", [](Macro& x) { x.steps[0].text = "t"; }, true},
    };
    std::vector<Macro> start;
    for (int i = 0; i < 3; ++i) {
        start.push_back(Macro::make("m" + std::to_string(i), {MacroStep::make(MacroStep::Kind::text)}));
        start.back().triggers = {MacroTrigger::make(MacroTrigger::Kind::time, "")};
    }
    saveMacros(*store, start, localFile());
    AppModel& m = loaded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1.5);
        m.undoManager().removeAllActions();
        const auto before = m.macros.shared();
        m.updateMacro(before->at(1).id, c.change);
        EXPECT_EQ(m.undoManager().canUndo(), c.changes);
        if (!c.changes) continue;
        const auto after = m.macros.shared();
        m.undoManager().undo();
        EXPECT_EQ(m.macros.get(), *before);
        EXPECT_EQ(&m.macros.get()[0].triggers.get(), &before->at(0).triggers.get());
        m.undoManager().redo();
        EXPECT_EQ(m.macros.get(), *after);
        EXPECT_EQ(&m.macros.get()[2].triggers.get(), &after->at(2).triggers.get());
    }
    // A change that sets the list itself on the way (with no undo step of its own) is compared
    // whole: the update's list, which leaves its own macro alone, undoes that setting.
    clock.advance(1.5);
    m.undoManager().removeAllActions();
    m.updateMacro(m.macros.get()[0].id, [&](Macro&) {
        m.setSuppressMacroUndo(true);
        m.macros.modify([](MacroSeries& l) { l[2].name = "x"; });
        m.setSuppressMacroUndo(false);
    });
    EXPECT_EQ(m.macros.get()[2].name, "m2");
    EXPECT_TRUE(m.undoManager().canUndo());
}

// The cache keeps each macro's text and encodes only what changed: after edits, a move and a
// copy, a model made afresh starts from exactly the list the last one had.
TEST_F(MacroModelTest, TheCacheFollowsEveryChange) {
    saveMacros(*store, {first, Macro::make("二つ目")}, localFile());
    AppModel& m = loaded();
    m.duplicateMacro(first.id);
    rename("改");
    m.moveMacros({2}, 0);
    m.macros.modify([](MacroSeries& l) { l.at(1).steps.push_back(MacroStep::make(MacroStep::Kind::key)); });
    const std::vector<Macro> last = m.macros.get().toVector();
    EXPECT_EQ(make().macros.get(), last);
}

TEST_F(MacroModelTest, TheRunningStepIsWhatTheEngineSays) {
    AppModel& m = loaded();
    ASSERT_TRUE(engine.onStep);
    const Uuid step = Uuid::random();
    engine.onStep(step);
    EXPECT_EQ(m.runningStep.get(), step);
    engine.onStep(std::nullopt);
    EXPECT_EQ(m.runningStep.get(), std::nullopt);
}

TEST_F(MacroModelTest, URLsRunOnlyWhatTheyNameWhole) {
    Macro test = Macro::make("Test");
    saveMacros(*store, {first, test, Macro::make("月次の提出")}, localFile());
    AppModel& m = loaded();
    m.handle("varnok-app://run?name=test");
    EXPECT_EQ(engine.runs, (std::vector<std::pair<std::string, std::string>>{{"Test", "URL"}}));

    m.handle("varnok-app://run/月次");   // a fragment names nothing
    EXPECT_EQ(engine.runs.size(), 1u);
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"beep"});
    EXPECT_EQ(m.notice.get(), (Notice{"「月次」という名前のマクロが見つかりませんでした", true}));
    clock.runPending();
    const auto line = m.runLog().lastEntry("");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->macro, "月次");
    EXPECT_EQ(line->result, "notfound");
    EXPECT_EQ(line->trigger, "URL");
    EXPECT_EQ(line->message, "名前が見つかりません");

    m.feature.set(Feature::launcher);
    m.handle("varnok-app://show/月次");   // showing takes the only partial match
    EXPECT_EQ(m.feature.get(), Feature::macro);
    EXPECT_EQ(m.macroSelection.get(), m.macros.get()[2].id);
    m.handle("varnok-app://ask?text=%E9%96%8B%E3%81%8F");
    EXPECT_EQ(m.claude.draftText.get(), "開く");
    EXPECT_EQ(m.claude.focusRequest.get(), 1);
    m.draftSelection.set(std::filesystem::path("/gone.json"));
    m.handle("varnok-app://show");   // the drafts: none here
    EXPECT_EQ(m.draftSelection.get(), std::nullopt);
    m.feature.set(Feature::launcher);
    m.handle("varnok-app://setting-drafts");   // no draft to open
    EXPECT_EQ(m.reviewingDraft.get(), std::nullopt);
    EXPECT_EQ(m.feature.get(), Feature::launcher);
    m.handle("varnok-app://run");
    EXPECT_EQ(m.notice.get(), (Notice{"読めない URL です: varnok-app://run", true}));
}

TEST_F(MacroModelTest, AMoveToAnEmptySharedPlaceTakesTheMacros) {
    saveMacros(*store, {first}, localFile());
    AppModel& m = loaded();
    fs::create_directories(store->iCloudRoot());
    m.setPlace(SharedPlace::iCloud, std::nullopt);
    EXPECT_EQ(onDisk(store->iCloudRoot() / "Varnok" / "macros.json"), std::vector<Macro>{first});
    EXPECT_EQ(m.macros.get(), std::vector<Macro>{first});
}

} // namespace
} // namespace varnok::testing
