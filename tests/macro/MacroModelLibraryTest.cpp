// The model's library methods: one macro changed in place, the switch for this Mac, copied and
// pasted steps through the simulated clipboard, a macro from a file, recorded steps.

#include "support/AppModelFixture.h"
#include "macro/MacroFile.h"
#include "macro/MacroHistory.h"
#include "macro/MacrosFile.h"
#include "support/MacroLinks.h"

#include <set>

namespace varnok::testing {
namespace {

// Keeps the two callbacks instead of recording, so a test decides when a recording ends and with
// what. That leaves room to change the selection or delete the target in between. A later start()
// replaces both callbacks.
struct FakeRecorder final : MacroRecorderLink {
    std::function<void(std::vector<MacroStep>)> finish;
    std::function<void(const std::string&)> onFailure;
    int starts = 0;
    void start(std::function<void(std::vector<MacroStep>)> f, std::function<void(const std::string&)> fail) override {
        ++starts;
        finish = std::move(f);
        onFailure = std::move(fail);
    }
    void stop() override {}
    bool recording() const override { return false; }
};

// Bases are built in the order written, so MacroLinks exists by the time its feature() is called
// for ModelOverDesktop's argument.
class LibraryModelTest : public ::testing::Test, public MacroLinks, public ModelOverDesktop {
public:
    LibraryModelTest() : ModelOverDesktop("macro-library", {MacroLinks::feature(), recorderFeature()}) {
        services.host.setMachineName("Studio");
    }
    // The model was given a pointer to recorder, a member that is destroyed before the bases are.
    // Dropping the model here, in the destructor's body, ends that use while recorder still
    // exists.
    ~LibraryModelTest() override { core->dropModel(); }
    FeatureMaker recorderFeature() {
        FeatureMaker f;
        f.name = "recorder";
        f.make = [this](Core&) {
            FeaturePlug plug;
            plug.model.macroRecorder = &recorder;
            return plug;
        };
        return f;
    }
    // The list is set after load(), so the test's macros stand whatever load() brought in.
    AppModel& loaded(std::vector<Macro> list) {
        model = &make();
        model->load();
        model->macros.set(std::move(list));
        return *model;
    }
    // No notice reads as an empty text, so a check for a certain text also fails when no notice
    // was shown.
    std::string noticeText() const { return model->notice.get() ? model->notice.get()->text : ""; }
    bool noticeFailed() const { return model->notice.get() && model->notice.get()->failed; }
    const Macro& at(std::size_t i) const { return model->macros.get().at(i); }
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is handed on.
    fs::path file(const std::string& name, const std::string& text) {
        const fs::path p = root / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    FakeRecorder recorder;
    AppModel* model = nullptr;
    // The first macro has two steps and the second none; the counts in the copy, paste and
    // recording tests rest on that.
    Macro first = Macro::make("最初", {MacroStep::make(MacroStep::Kind::wait), MacroStep::make(MacroStep::Kind::text)});
    Macro second = Macro::make("二番");
};

TEST_F(LibraryModelTest, UpdateAndAddMacro) {
    AppModel& m = loaded({first});
    EXPECT_FALSE(m.updateMacro(Uuid::random(), [](Macro& x) { x.name = "x"; }));
    // The engine's lists are counted before and after, because an update that changes nothing can
    // be seen only by the list handed on once more.
    const std::size_t handed = engine.lists.size();
    EXPECT_TRUE(m.updateMacro(first.id, [](Macro&) {}));   // assigned even when nothing changed
    EXPECT_EQ(engine.lists.size(), handed + 1);
    EXPECT_TRUE(m.updateMacro(first.id, [](Macro& x) { x.group = "経理"; }));
    EXPECT_EQ(at(0).group, "経理");

    m.showMacroTrash.set(true);
    m.draftSelection.set(fs::path("/drafts/a.json"));
    EXPECT_FALSE(m.showMacroTrash.get());   // a draft shown hides the trash
    // The trash is turned on again with the draft still chosen before, so that addMacro() has to
    // clear it to show the new macro.
    m.showMacroTrash.set(true);
    m.addMacro(second);
    EXPECT_EQ(at(1), second);
    EXPECT_EQ(m.macroSelection.get(), second.id);
    EXPECT_FALSE(m.draftSelection.get());
    EXPECT_FALSE(m.showMacroTrash.get());
}

TEST_F(LibraryModelTest, ToggleOffHereWithAPartialEntry) {
    first.offMacs = {"Other", "Stud"};   // "Stud" is part of this Mac's name: off here already
    AppModel& m = loaded({first});
    EXPECT_TRUE(at(0).offHere("Studio"));
    // The switch goes by this Mac's full name, not by whether the macro is off here. With "Stud"
    // already turning it off, the first call still adds "Studio", and the second removes that
    // entry alone, which leaves the macro off through "Stud".
    m.toggleOffHere(first.id);
    EXPECT_EQ(at(0).offMacs, (std::vector<std::string>{"Other", "Stud", "Studio"}));
    m.toggleOffHere(first.id);
    EXPECT_EQ(at(0).offMacs, (std::vector<std::string>{"Other", "Stud"}));
    m.toggleOffHere(Uuid::random());
    EXPECT_EQ(at(0).offMacs.size(), 2u);
}

TEST_F(LibraryModelTest, CopyAndPasteStepsThroughTheClipboard) {
    AppModel& m = loaded({first, second});
    m.pasteSteps(second.id);
    EXPECT_EQ(noticeText(), "貼り付けられる手順がありません。先に手順をコピーしてください");
    EXPECT_TRUE(noticeFailed());

    // Cleared so that the next check shows that copying no steps sets no notice of its own.
    m.notice.set(std::nullopt);
    m.copySteps(second.id);   // no steps: nothing, no notice
    EXPECT_FALSE(m.notice.get());
    m.copySteps(first.id);
    EXPECT_EQ(noticeText(), "「最初」の手順 2つをコピーしました。ほかのマクロの「編集」の「手順を貼り付け」で入れられます");
    const auto items = platform.clipboard->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].data("app.varnok.Varnok.steps"));
    EXPECT_TRUE(items[0].data(platform::PasteboardType::string));

    m.pasteSteps(second.id);
    m.pasteSteps(second.id);
    EXPECT_EQ(noticeText(), "手順を 2つ、最後に足しました");
    // The macro began empty and got two steps from each of two pastes.
    ASSERT_EQ(at(1).steps.size(), 4u);
    std::set<std::string> ids;
    for (const MacroStep& s : at(1).steps) ids.insert(s.id.string());
    for (const MacroStep& s : first.steps) ids.insert(s.id.string());
    // Four pasted steps and the two originals make six, so the pastes share ids neither with each
    // other nor with their source.
    EXPECT_EQ(ids.size(), 6u);   // new ids each time
    // Index 2 is the first step of the second paste, so a paste goes to the end and keeps the
    // order copied.
    EXPECT_EQ(at(1).steps[2].kind, MacroStep::Kind::wait);

    // Plain JSON of steps, as copied from a text editor.
    platform.clipboard->clearContents();
    platform.clipboard->setString(R"([{"kind": "notify", "text": "やあ"}])");
    m.pasteSteps(first.id);
    EXPECT_EQ(at(0).steps.back().text, "やあ");
    m.notice.set(std::nullopt);
    // The clipboard still holds a step that pastes, so the silence comes from the unknown macro
    // and not from a lack of steps.
    m.pasteSteps(Uuid::random());   // a macro that is gone: no notice
    EXPECT_FALSE(m.notice.get());
}

TEST_F(LibraryModelTest, ImportThroughScriptedPanels) {
    // It has the name of the macro already in the list, which is what brings in the suffix.
    Macro shared = Macro::make("最初", {MacroStep::make(MacroStep::Kind::shell)});
    MacroTrigger everywhere = MacroTrigger::make(MacroTrigger::Kind::time, "");
    MacroTrigger elsewhere = MacroTrigger::make(MacroTrigger::Kind::abbr, "Laptop");
    MacroTrigger menu = MacroTrigger::make(MacroTrigger::Kind::menubar, "");
    shared.triggers = {everywhere, elsewhere, menu};
    const fs::path good = file("共有.varnokmacro", MacroFile::encode(shared, "1.0"));
    AppModel& m = loaded({first});

    dialogs.openAnswers.push_back(std::nullopt);   // cancelled
    m.importMacroFile();
    EXPECT_EQ(m.macros.get().size(), 1u);
    EXPECT_EQ(dialogs.panels.back().extensions, (std::vector<std::string>{"varnokmacro", "json"}));

    for (int round = 0; round < 2; ++round) {
        dialogs.openAnswers.push_back(std::vector<fs::path>{good});
        m.importMacroFile();
    }
    ASSERT_EQ(m.macros.get().size(), 3u);
    // A trigger for any Mac (an empty name) is tied to this one, while one that names Laptop keeps
    // it. Time and abbreviation triggers arrive off, since they would otherwise run an imported
    // macro with nobody choosing it from the menu.
    for (std::size_t i : {1u, 2u}) {
        const Macro& in = at(i);
        EXPECT_EQ(in.name, "最初（読み込み）");   // the same suffixed name again
        EXPECT_NE(in.id, shared.id);
        ASSERT_EQ(in.triggers.size(), 3u);
        EXPECT_EQ(in.triggers[0].mac, "Studio");
        EXPECT_TRUE(in.triggers[0].off);
        EXPECT_EQ(in.triggers[1].mac, "Laptop");
        EXPECT_TRUE(in.triggers[1].off);
        EXPECT_EQ(in.triggers[2].mac, "Studio");
        EXPECT_FALSE(in.triggers[2].off);   // a click is needed: it stays on
    }
    EXPECT_EQ(m.macroSelection.get(), at(2).id);
    EXPECT_EQ(noticeText(), "「最初（読み込み）」を読み込みました。動かし方は、この Mac だけで動くようにして、オフにしてあります。中身を確かめてからオンにしてください");
    EXPECT_FALSE(noticeFailed());

    dialogs.openAnswers.push_back(std::vector<fs::path>{file("bad.varnokmacro", "{}")});
    m.importMacroFile();
    EXPECT_EQ(noticeText(), "マクロのファイルとして読めませんでした");
    EXPECT_TRUE(noticeFailed());
    // A file that cannot be read gives a message naming it, unlike one that was read but holds no
    // macro.
    dialogs.openAnswers.push_back(std::vector<fs::path>{root / "missing.varnokmacro"});
    m.importMacroFile();
    EXPECT_TRUE(noticeFailed());
    EXPECT_NE(noticeText().find("missing.varnokmacro"), std::string::npos);
    EXPECT_EQ(m.macros.get().size(), 3u);
}

TEST_F(LibraryModelTest, RecordedSteps) {
    AppModel& m = loaded({first, second});
    clock.advance(5);

    m.recordSteps(second.id);
    ASSERT_EQ(recorder.starts, 1);
    // recordSteps() only starts the recorder; the outcome comes through this callback. An empty
    // recording leaves the macro as it was.
    recorder.finish({});
    EXPECT_EQ(noticeText(), "記録した操作はありませんでした");
    EXPECT_TRUE(at(1).steps.empty());

    m.recordSteps(second.id);
    // The selection moves away during the recording. The steps still go to the macro the recording
    // was started for, and it is selected again.
    m.macroSelection.set(first.id);
    clock.advance(5);
    recorder.finish({MacroStep::make(MacroStep::Kind::text), MacroStep::make(MacroStep::Kind::wait)});
    EXPECT_EQ(at(1).steps.size(), 2u);
    EXPECT_EQ(m.macroSelection.get(), second.id);
    EXPECT_EQ(noticeText(), "操作を 2つの手順にして、最後に足しました。文字やキーは、入れたい欄に向けて動くかを試してください");
    m.undoManager().undo();   // one undo step
    EXPECT_TRUE(at(1).steps.empty());

    m.recordSteps(second.id);
    m.macros.set({first});   // the target deleted meanwhile
    recorder.finish({MacroStep::make(MacroStep::Kind::text)});
    // The recorded steps are kept although their macro is gone: a new one is added after the first
    // and selected.
    ASSERT_EQ(m.macros.get().size(), 2u);
    EXPECT_EQ(at(1).name, "記録した操作");
    EXPECT_EQ(m.macroSelection.get(), at(1).id);
    EXPECT_EQ(noticeText(), "記録先のマクロが見つからなかったので、「記録した操作」という新しいマクロにしました");

    m.recordSteps(second.id);
    recorder.onFailure("だめでした");
    // The recorder's own text becomes the notice, marked as failed.
    EXPECT_EQ(noticeText(), "だめでした");
    EXPECT_TRUE(noticeFailed());
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

// The feature's history link, over the real history, as the macro feature plugs it in.
struct RealHistoryLink final : MacroHistoryLink {
    // Holds a reference, so the history must outlive the link.
    explicit RealHistoryLink(MacroHistory& h) : history(h) {}
    void seed(const MacroSeries& macros, std::optional<TimePoint> fileDate, const fs::path& data) override {
        history.seed(macros.toVector(), fileDate, data);
    }
    void record(const MacroSeries& macros, TimePoint now, const fs::path& data) override {
        history.record(macros.toVector(), now, data);
    }
    MacroHistory& history;
};

// Made while the core is built, so it must exist before the core does.
struct RealHistoryParts {
    // Members are destroyed in reverse order, so the link goes before the history it refers to.
    std::unique_ptr<MacroHistory> real;
    std::unique_ptr<RealHistoryLink> link;
};

class RealHistoryModelTest : public ::testing::Test, public MacroLinks, public RealHistoryParts, public ModelOverDesktop {
public:
    RealHistoryModelTest() : ModelOverDesktop("macro-real-history", {MacroLinks::feature(), historyFeature()}) {}
    // The model goes first, while the link it was given and the history behind it still exist.
    ~RealHistoryModelTest() override { core->dropModel(); }
    FeatureMaker historyFeature() {
        FeatureMaker f;
        f.name = "history";
        f.make = [this](Core& c) {
            // The history is made before the link, which binds to it.
            real = std::make_unique<MacroHistory>(c.engines().store, clock, &services.log, "Studio", "UTC");
            link = std::make_unique<RealHistoryLink>(*real);
            FeaturePlug plug;
            plug.model.macroHistory = link.get();
            return plug;
        };
        return f;
    }
    std::size_t snapshots() const { return real->entries().size(); }
    fs::path localFile() const { return store->folder(SyncMode::local) / "macros.json"; }
};

TEST_F(RealHistoryModelTest, SavesWriteRealSnapshots) {
    // Written before the model loads, so there is a state on disk for the launch snapshot to hold.
    saveMacros(*store, {Macro::make("ディスク")}, localFile());
    AppModel& m = make();
    m.load();
    m.addMacro("二つ目");
    // Moving the clock lets the save that follows the change run; without it there would be no
    // second snapshot to count.
    clock.advance(1);
    // The launch state and the saved one.
    EXPECT_EQ(snapshots(), 2u);
    m.addMacro("三つ目");
    clock.advance(1);
    EXPECT_EQ(snapshots(), 2u);   // within ten minutes of the newest: rewritten
    // 700 seconds is past the ten minutes (600), so the next save adds a snapshot instead of
    // rewriting the newest.
    clock.advance(700);
    m.addMacro("四つ目");
    clock.advance(1);
    EXPECT_EQ(snapshots(), 3u);
}

TEST_F(RealHistoryModelTest, NoneInTheSelfTestOrADryRun) {
    // Set before the model is made and loaded, so the launch snapshot is held back as well as the
    // one for the added macro.
    services.env.set("VARNOK_SELFTEST", "/tmp/report");
    AppModel& m = make();
    m.load();
    m.addMacro("a");
    clock.advance(1);
    EXPECT_EQ(snapshots(), 0u);
    // Unset again, so that the second half gets its zero from the sample alone.
    services.env.unset("VARNOK_SELFTEST");
    AppModel& sample = make();
    sample.loadSample({});
    sample.addMacro("b");
    clock.advance(1);
    // Even a direct request to save writes no snapshot for the sample.
    sample.persistMacros();
    EXPECT_EQ(snapshots(), 0u);
}

} // namespace
} // namespace varnok::testing
