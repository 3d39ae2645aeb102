// Runs through the gate on the virtual clock: refusals, outcomes with their messages and lines,
// the interpreter's kinds, files in a temporary folder, real shell processes and the dialogs.

#include "base/Files.h"
#include "MacroFixture.h"
#include "launcher/StepRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using K = MacroStep::Kind;

// Records what would be displayed. The parameters arrive as text then title but are stored as
// title then text, the order the expectations use.
struct FakeToast final : Toast {
    std::vector<std::pair<std::string, std::string>> shown;   // title, text
    void show(const std::string& text, const std::string& title) override { shown.emplace_back(title, text); }
};

// Stands in for the AppleScript host. If an answer is set, `done` is called inside run, before the
// id is returned, so the answer must be in place before the macro starts. With none set `done` is
// never called, and the step's own time limit has to end it.
struct FakeScripts final : platform::ScriptHost {
    std::vector<std::string> sources;
    std::optional<platform::ScriptEnd> answer;   // none: the script never ends
    Id run(const std::string& source, std::function<void(const platform::ScriptEnd&)> done) override {
        sources.push_back(source);
        if (answer) done(*answer);
        return sources.size();
    }
    void stop(Id) override {}
};

// Runs macros through a real MacroCenter on simulated services. The desktop base must precede
// MacroMachine, which receives a reference to it, and `scripts` and `toast` are declared before
// `center` because its services use them.
class RunTest : public ::testing::Test, public SimulatedDesktop, public MacroMachine {
public:
    RunTest()
        : SimulatedDesktop("macro-run"),
          MacroMachine(static_cast<SimulatedDesktop&>(*this)),
          center(servicesFor()) {
        // The callbacks are set in the constructor's body because `failures` and `steps` are
        // declared after `center` and don't exist while it is being built.
        center.onFailure = [this](const std::string& m) { failures.push_back(m); };
        center.runner().onStep = [this](const std::optional<Uuid>& id) { steps.push_back(id); };
    }
    // Ends open runs while every member still exists. `failures` and `steps` are destroyed before
    // `center`, so a run ended any later could report into vectors that are gone.
    ~RunTest() override { center.cancelAll(); }

    // Kept apart from the constructor so that a test can build a second center on the same machine
    // with one service exchanged.
    MacroServices servicesFor() {
        MacroServices s = machineServices(scripts);
        s.toast = &toast;
        return s;
    }
    // Returns the macro with its id unchanged, so the caller can start it or refer to it from
    // another macro's step.
    Macro add(Macro m) {
        auto list = center.macros();
        list.push_back(m);
        center.setMacros(list);
        return m;
    }
    // `called` tells a run that never ended from one that ended with an empty result.
    struct Outcome {
        std::string result;
        std::optional<std::string> message;
        bool called = false;
    };
    // Starts the run and lets the clock go until it ended (or limit seconds passed).
    Outcome run(const Macro& m, const std::string& trigger = "キー", double limit = 60) {
        // Shared with the callback because the run may outlive this call: when the limit passes
        // first, the callback comes later, for instance from the destructor's cancelAll.
        auto out = std::make_shared<Outcome>();
        center.run(m, trigger, [out](const std::string& r, const std::optional<std::string>& msg) {
            *out = Outcome{r, msg, true};
        });
        // A child's end arrives from its watcher thread; virtual time moves on while none is due.
        for (double t = 0; t < limit && !out->called;) {
            // Real children and virtual time have to be kept in step. As long as ends keep
            // arriving the clock stands still; otherwise it moves 0.25 s, so the default limit of
            // 60 s is 240 such moves. Advancing without this wait would run a step into its time
            // limit before its child had a chance to finish.
            if (processes.count() && processes.waitForEnds(0.02)) continue;
            clock.advance(0.25);
            t += 0.25;
        }
        // The log is written by a queued job, so what the run's end has scheduled is carried out
        // before the caller looks.
        clock.runPending();
        return *out;
    }
    // Runs queued writes first, then splits the file at line feeds. A last piece without one isn't
    // returned, and a log that was never created gives an empty list instead of an exception.
    std::vector<std::string> logLines() {
        clock.runPending();
        try {
            const std::string text = readFile(log.file());
            std::vector<std::string> out;
            std::size_t start = 0;
            for (auto eol = text.find('\n'); eol != std::string::npos; start = eol + 1, eol = text.find('\n', start))
                out.push_back(text.substr(start, eol - start));
            return out;
        } catch (const FileError&) {
            return {};
        }
    }
    std::vector<std::string> beeps() const { return desktop.sound.played; }

    FakeScripts scripts;
    FakeToast toast;
    MacroCenter center;
    std::vector<std::string> failures;
    std::vector<std::optional<Uuid>> steps;
};

TEST_F(RunTest, TheGateRefusesWithItsMessages) {
    const Macro m = add(Macro::make("月次", {step(K::wait)}));
    switches.set(Feature::macro, false);
    for (const char* trigger : {"キー", "URL"}) {
        const auto o = run(m, trigger);
        EXPECT_EQ(o.result, "refused");
        EXPECT_EQ(o.message, "マクロの機能をオフにしているか、一時停止しています");
    }
    // The three trial triggers pass although the feature is off, unlike the key and the URL before
    // them.
    for (const char* trial : {"試し", "1手だけ試し", "ここから試し"}) EXPECT_EQ(run(m, trial).result, "ok") << trial;
    switches.set(Feature::macro, true);
    switches.paused = true;
    // A pause limited to this scope lets the macro through; widened to everything it refuses.
    switches.setPauseScope(PauseScope::launcher);
    EXPECT_EQ(run(m).result, "ok");
    switches.setPauseScope(PauseScope::all);
    EXPECT_EQ(run(m).result, "refused");
    switches.paused = false;
    // Three trials and the run under the narrower pause make four. The three refusals in between,
    // by key, by URL and by the full pause, add nothing.
    EXPECT_EQ(logLines().size(), 4u);   // the refusals of the switch write nothing

    Macro off = add(Macro::make("止めた", {step(K::wait)}));
    // Neither entry equals the name TEST-MAC in full, yet the run is refused, so the entry needn't
    // be the whole name in its exact case.
    off.offMacs = {"", "test-m"};
    EXPECT_EQ(run(off, "時刻 09:00").message, "「止めた」は、この Mac（TEST-MAC）では動かさない設定です");
    // The refusal of a timed start isn't announced, while the same refusal after a key press is,
    // because there someone is waiting for an effect. Unlike refusals by the switch, this one is
    // written to the log.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(run(off, "キー").result, "refused");
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_NE(logLines().back().find("\"result\":\"refused\""), std::string::npos);

    desktop.permissions.set(platform::Permission::accessibility, false);
    // The key step is switched off and would do nothing, but the permission is still demanded: the
    // gate goes by the steps the macro contains.
    const Macro keys = add(Macro::make("キー", {step(K::key, [](MacroStep& s) { s.off = true; })}));
    EXPECT_EQ(run(keys).message, "「キー」には、アクセシビリティの許可が必要です。設定の「ランチャー」で許可してください");
    // One beep in the whole test up to here, so the earlier refusals were silent.
    EXPECT_EQ(beeps(), std::vector<std::string>{"beep"});
    EXPECT_EQ(steps.back(), std::nullopt);
    // Without such a step the missing permission doesn't matter. This macro was never added to the
    // center's list, so a start doesn't depend on that.
    EXPECT_EQ(run(Macro::make("待つだけ", {step(K::wait)})).result, "ok");
}

TEST_F(RunTest, ASecondStartOfARunningMacroIsIgnored) {
    const Macro m = add(Macro::make("長い", {step(K::wait, [](MacroStep& s) { s.seconds = 5; })}));
    int calls = 0;
    // The second start is dropped entirely: its callback is never called, and the log holds one
    // line. `calls` would reach 2 if it were queued or reported as refused.
    center.run(m, "キー", [&](auto&&...) { ++calls; });
    center.run(m, "キー", [&](auto&&...) { ++calls; });
    EXPECT_TRUE(center.isRunning(m.id));
    // One second more than the step waits, so the first run has ended by the checks below.
    clock.advance(6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logLines().size(), 1u);
    EXPECT_FALSE(center.isRunning(m.id));
}

TEST_F(RunTest, CallsMissingThingsAndFailures) {
    // Made without steps first, since the step needs the id of the macro that contains it.
    Macro self = Macro::make("自分");
    self.steps = {step(K::callMacro, [&](MacroStep& s) { s.macro = self.id; })};
    add(self);
    const auto o = run(self);
    EXPECT_EQ(o.result, "failed");
    EXPECT_EQ(o.message, "「自分」を最後まで動かせませんでした（「自分」を呼び返しています（自分を呼ぶ並びになっています））");
    EXPECT_NE(logLines().back().find("\"step\":\"別のマクロを動かす: 自分\""), std::string::npos) << logLines().back();

    // A chain: the started macro and seven nested calls run; an eighth nested call fails.
    for (int length : {8, 9}) {
        std::vector<Macro> chain;
        for (int i = 0; i < length; ++i) chain.push_back(Macro::make("鎖" + std::to_string(i)));
        // Each macro calls the next by id, so all of them must exist before the links are set. The
        // last one gets a harmless step instead of a call.
        for (int i = 0; i + 1 < length; ++i) chain[i].steps = {step(K::callMacro, [&](MacroStep& s) { s.macro = chain[i + 1].id; })};
        chain.back().steps = {step(K::setVar, [](MacroStep& s) { s.varName = "v"; })};
        center.setMacros(chain);
        EXPECT_EQ(run(chain.front()).result, length == 8 ? "ok" : "failed") << length;
    }

    // The failing runs above left messages and sounds behind; they are cleared so that the checks
    // below count this run alone.
    failures.clear();
    desktop.sound.played.clear();
    // Two different troubles in one run: a call to an unknown macro, and a failing command that is
    // allowed to go on. Neither stops the run. Both are joined in a single message with a single
    // beep and a single report, and the result is "missing".
    const Macro gone = add(Macro::make("消えた先", {step(K::callMacro, [](MacroStep& s) { s.macro = Uuid::random(); }),
                                               step(K::shell, [](MacroStep& s) { s.text = "exit 1"; s.keepGoing = true; })}));
    const auto missing = run(gone);
    EXPECT_EQ(missing.result, "missing");
    EXPECT_EQ(missing.message, "「消えた先」で、見つからないか動かなかったものがあります: マクロ「（なし）」、「シェルのコマンド」（シェルが 1 で終わりました）");
    EXPECT_EQ(beeps(), std::vector<std::string>{"beep"});
    EXPECT_EQ(failures, std::vector<std::string>{*missing.message});
}

TEST_F(RunTest, VariablesRepeatsAndWaits) {
    // A variable that isn't set yet reads as empty in the step that sets it, so {v}a twice gives
    // aa; elsewhere an unset name stays as written, hence {zero} at the end. The count of 5000 is
    // cut to 1000, as the last pass number shows. Blank lines are skipped and " b " is trimmed. A
    // count of 0 runs nothing.
    const Macro m = add(Macro::make("変数", {
        step(K::setVar, [](MacroStep& s) { s.varName = "v"; s.text = "{v}a"; }),
        step(K::setVar, [](MacroStep& s) { s.varName = "v"; s.text = "{v}a"; }),
        step(K::repeatSteps, [](MacroStep& s) { s.count = 5000; s.then = {step(K::setVar, [](MacroStep& c) { c.varName = "n"; c.text = "{回目}"; })}; }),
        step(K::setVar, [](MacroStep& s) { s.varName = "lines"; s.text = "a\n\n b \n  "; }),
        step(K::repeatSteps, [](MacroStep& s) { s.mode = "lines"; s.varName = "lines"; s.then = {step(K::setVar, [](MacroStep& c) { c.varName = "seen"; c.text = "{seen}[{行}]"; })}; }),
        step(K::repeatSteps, [](MacroStep& s) { s.count = 0; s.then = {step(K::setVar, [](MacroStep& c) { c.varName = "zero"; })}; }),
        step(K::shell, [](MacroStep& s) { s.text = "printf %s {v}-{n}-{seen}-{zero}"; s.varName = "out"; }),
        step(K::notify, [](MacroStep& s) { s.text = "{out}"; }),
    }));
    EXPECT_EQ(run(m).result, "ok");
    EXPECT_EQ(toast.shown, (std::vector<std::pair<std::string, std::string>>{{"変数", "aa-1000-[a][b]-{zero}"}}));

    // waitFor with 0 s checks at the start and once more 0.2 s later.
    const Macro wait = add(Macro::make("待つ", {step(K::waitFor, [](MacroStep& s) { s.mode = "file"; s.path = "~/flag"; s.seconds = 0; })}));
    const TimePoint started = clock.now();
    const auto o = run(wait);
    EXPECT_EQ(o.message, "「待つ」を最後まで動かせませんでした（0 秒待っても、そろいませんでした（flag がある））");
    // The wait ends 0.2 s after its start, but run() moves the clock in steps of 0.25 s and so
    // sees it at 0.25.
    EXPECT_NEAR(clock.now() - started, 0.25, 0.06);
}

// Lines are cut at every line break, CR LF counting as one.
TEST_F(RunTest, LineRepeatsCutAtEveryLineBreak) {
    struct Case {
        const char* name;
        std::string text;
        std::string seen;
    };
    // Each break is tried alone, then several in a row, where the empty lines between them vanish.
    // The last case holds a character of several bytes that isn't a break, so a cut at single
    // bytes would show up.
    const Case cases[] = {
        {"LF", "a\nb", "[a][b]"},
        {"CR LF", "a\r\nb\r\n", "[a][b]"},
        {"CR", "a\rb", "[a][b]"},
        {"VT", "a\vb", "[a][b]"},
        {"FF", "a\fb", "[a][b]"},
        {"NEL", "a\u0085b", "[a][b]"},
        {"LS", "a\u2028b", "[a][b]"},
        {"PS", "a\u2029b", "[a][b]"},
        {"all", "x\r\r\n\u2028 y \u0085\u2029z", "[x][y][z]"},
        {"none", "a\u00e9b", "[a\u00e9b]"},
    };
    for (const Case& c : cases) {
        const Macro m = add(Macro::make(c.name, {
            step(K::setVar, [&](MacroStep& s) { s.varName = "lines"; s.text = c.text; }),
            step(K::repeatSteps, [](MacroStep& s) { s.mode = "lines"; s.varName = "lines"; s.then = {step(K::setVar, [](MacroStep& v) { v.varName = "seen"; v.text = "{seen}[{行}]"; })}; }),
            step(K::notify, [](MacroStep& s) { s.text = "{seen}"; }),
        }));
        EXPECT_EQ(run(m).result, "ok") << c.name;
        ASSERT_FALSE(toast.shown.empty());
        // `shown` grows over the cases, so the newest entry is compared. {seen} starts empty in
        // each because variables belong to one run.
        EXPECT_EQ(toast.shown.back().second, c.seen) << c.name;
    }
}

TEST_F(RunTest, ConfirmAndAskFromTheQueue) {
    auto& dialogs = alerts;
    const Macro m = add(Macro::make("月次の提出", {
        step(K::ask, [](MacroStep& s) { s.varName = "name"; }),
        step(K::confirm, [](MacroStep& s) { s.keepGoing = true; }),
    }));
    // Replies are used up in order, and the number is the index of the button: 0 is OK for the
    // first question, 1 is やめる for the second.
    dialogs.replies = {platform::AlertReply{0, ""}, platform::AlertReply{1, ""}};
    const auto o = run(m);
    EXPECT_EQ(o.result, "cancelled");
    EXPECT_EQ(o.message, "途中でやめました");
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].message, "入力してください");
    EXPECT_EQ(dialogs.requests[0].informative, "マクロ「月次の提出」");
    EXPECT_EQ(dialogs.requests[0].buttons, (std::vector<std::string>{"OK", "キャンセル"}));
    EXPECT_TRUE(dialogs.requests[0].textField);
    EXPECT_EQ(dialogs.requests[1].message, "続けますか？");
    EXPECT_EQ(dialogs.requests[1].buttons, (std::vector<std::string>{"続ける", "やめる"}));
    // Stopping on purpose isn't reported as a failure.
    EXPECT_TRUE(failures.empty());

    // Button 1 with text in the field: what was typed doesn't turn the cancel into an answer.
    dialogs.replies = {platform::AlertReply{1, "typed"}};
    EXPECT_EQ(run(m).result, "cancelled");
}

// Quitting ends every run as cancelled whatever it waits on, one run or several, and a run's own end
// may cancel everything again.
TEST_F(RunTest, CancellingAllEndsEveryRunWhateverItWaitsOn) {
    // Questions stay open instead of being answered from the queue, so the first two runs really
    // are waiting when they are cancelled.
    alerts.hold = true;
    const std::vector<MacroStep> waits{
        step(K::ask),
        step(K::confirm),
        step(K::wait, [](MacroStep& s) { s.seconds = 600; }),
        step(K::waitFor, [](MacroStep& s) { s.mode = "file"; s.path = "~/never"; s.seconds = 600; }),
    };
    for (std::size_t alone = 0; alone <= waits.size(); ++alone) {   // each alone, then all together
        SCOPED_TRACE(alone);
        std::vector<std::shared_ptr<Outcome>> outs;
        for (std::size_t i = 0; i < waits.size(); ++i) {
            // In rounds 0 to 3 just the macro with that index is started; in round 4 `alone`
            // equals the size and nothing is skipped.
            if (alone < waits.size() && i != alone) continue;
            const Macro m = add(Macro::make("待ち " + std::to_string(i), {waits[i]}));
            auto out = std::make_shared<Outcome>();
            center.run(m, "キー", [this, out](const std::string& r, const std::optional<std::string>& msg) {
                *out = Outcome{r, msg, true};
                // Cancels again from inside the cancellation. With several runs open this reaches
                // the center while it is still going through them, so its list must bear being
                // changed on the way.
                center.cancelAll();
            });
            outs.push_back(out);
        }
        // Brings each run into its wait. One second is far below the 600 s limits, so none can
        // have ended by itself.
        clock.advance(1);
        ASSERT_EQ(center.running().size(), outs.size());
        center.cancelAll();
        clock.advance(1);
        for (const auto& out : outs) {
            EXPECT_TRUE(out->called);
            EXPECT_EQ(out->result, "cancelled");
            EXPECT_EQ(out->message, "途中でやめました");
        }
        EXPECT_TRUE(center.running().empty());
    }
}

// The question stands alone while the program is hidden: shown without coming forward, its
// windows out of the way (panels aside) until the answer, then all back and hidden again; the
// application in front before is in front again.
TEST_F(RunTest, AQuestionOfAHiddenProgramStandsAlone) {
    auto& ws = desktop.workspace;
    auto& own = desktop.ownWindows;
    ws.install("com.example.Editor", "Editor", "/Applications/Editor.app");
    // The editor is in front before the question, which is the state each pass has to return to.
    ws.launchNow("com.example.Editor", true);
    platform::OwnWindow main{"MainWindow", {100, 100, 800, 600}, 0, true, false, true};
    platform::OwnWindow settings{"SettingsWindow", {200, 200, 500, 400}, 0, true, false, true};
    platform::OwnWindow panel{"DrawToolbar", {0, 0, 300, 40}, platform::WindowLevel::drawingToolbar, true};
    const auto mainID = own.add(main, {}, {});
    const auto settingsID = own.add(settings, {}, {});
    const auto panelID = own.add(panel, {}, {});
    const Macro m = add(Macro::make("月次の提出", {step(K::ask, [](MacroStep& s) { s.varName = "name"; })}));
    // Holding the answer back makes it possible to look at the windows while the question is on
    // screen.
    alerts.hold = true;
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        if (hidden) ws.hideOwn();
        // Held questions of the previous pass would otherwise be counted in this one, and held[0]
        // would be the old one.
        alerts.held.clear();
        bool ended = false;
        center.run(m, "キー", [&](const std::string&, const std::optional<std::string>&) { ended = true; });
        clock.runPending();
        ASSERT_EQ(alerts.held.size(), 1u);
        EXPECT_FALSE(ws.ownHidden());
        EXPECT_EQ(ws.frontmostBundleID(), ws.ownBundleID);
        // The two ordinary windows are put away only if the program was hidden. When it was
        // showing, they stay, so both checks compare with the opposite of `hidden`.
        EXPECT_EQ(own.info(mainID)->visible, !hidden);
        EXPECT_EQ(own.info(settingsID)->visible, !hidden);
        EXPECT_TRUE(own.info(panelID)->visible);
        alerts.held[0](platform::AlertReply{0, "report.txt"});
        clock.runPending();
        EXPECT_TRUE(ended);
        EXPECT_EQ(ws.ownHidden(), hidden);
        EXPECT_TRUE(own.info(mainID)->visible);
        EXPECT_TRUE(own.info(settingsID)->visible);
        if (hidden) {
            // The settings window was added last and stands first; showing the windows again in
            // the wrong sequence would swap them.
            EXPECT_EQ(own.visibleTitledWindows(), (std::vector<platform::OwnWindows::Id>{settingsID, mainID}))
                << "back in their order";
        }
        EXPECT_EQ(ws.frontmostBundleID(), "com.example.Editor");
        // Leaves the program shown for the second pass, without activation so that the editor
        // keeps its place in front.
        ws.unhideOwnWithoutActivation();
    }
}

// A run begins once the user has let go of the modifier keys, or after 2 s of holding them.
TEST_F(RunTest, ARunWaitsForTheModifiersToBeLetGo) {
    // A real StepRunner takes the place of the fixture's service here, as the waiting is its work.
    // It is declared before `gate`, which uses it through a pointer, and so is destroyed after it.
    StepRunner steps(platform);
    MacroServices s = servicesFor();
    s.steps = &steps;
    MacroCenter gate(s);
    const Macro m = Macro::make("知らせる", {step(K::notify, [](MacroStep& st) { st.text = "x"; })});
    gate.setMacros({m});
    constexpr std::int64_t kCommand = 55, kCapsLock = 57;
    struct Case {
        std::int64_t key;
        double releaseAfter;   // negative: held throughout
        double firstStepAt;
    };
    // Let go after 0.3 s, the run begins then; held throughout, it begins at the limit; Caps Lock
    // doesn't hold it up at all.
    const Case cases[] = {{kCommand, 0.3, 0.3}, {kCommand, -1, StepRunner::releaseLimit}, {kCapsLock, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releaseAfter);
        desktop.press(c.key);
        if (c.releaseAfter >= 0) clock.after(c.releaseAfter, [&] { desktop.release(c.key); });
        const TimePoint start = clock.now();
        std::optional<double> at;
        // Replaced in every pass because it refers to that pass's `start` and `at`. Reports
        // without an id are ignored, and only the first step sets the time.
        gate.runner().onStep = [&](const std::optional<Uuid>& id) {
            if (id && !at) at = clock.now() - start;
        };
        gate.run(m, "キー");
        // Longer than the limit of 2 s, so the run has begun in each case, even with the key still
        // down.
        clock.advance(3);
        ASSERT_TRUE(at);
        // The keys are looked at in intervals, so the start may lag behind the release by up to
        // one of them; the tiny extra is for rounding.
        EXPECT_NEAR(*at, c.firstStepAt, StepRunner::releasePoll + 1e-6);
        desktop.release(c.key);
    }
}

TEST_F(RunTest, FilesNeverReplaceAnything) {
    auto put = [&](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << p.filename().string();
    };
    put(root / "in" / "a.txt");
    put(root / "out" / "a.txt");
    put(root / "in" / "b.txt");
    fs::create_directories(root / "dir" / "sub");
    auto op = [](const char* mode, std::string path, std::string dest = "") {
        return step(K::fileOp, [=](MacroStep& s) { s.mode = mode; s.path = path; s.dest = dest; });
    };
    struct Case {
        MacroStep s;
        std::string result;
        std::string message;
    };
    // The cases work on one tree in this order. dir is copied to out while it holds just sub, and
    // b.txt moves into dir after that. The failed move before it must have left b.txt in place, or
    // the later one would find nothing. An unknown mode acts like mkdir, and a destination that is
    // a file and not a folder counts as missing.
    const Case cases[] = {
        {op("mkdir", "~/new/deep"), "ok", ""},
        {op("mkdir", "~/dir"), "ok", ""},
        {op("nonsense", "~/in/a.txt"), "failed", "同じ名前のファイルがあるので、フォルダを作れませんでした: " + (root / "in/a.txt").string()},
        {op("copy", "~/in/a.txt", "~/out"), "failed", "移す先に同じ名前があります: " + (root / "out/a.txt").string()},
        {op("move", "~/in/b.txt", "~/in/a.txt"), "missing", "~/in/a.txt"},
        {op("copy", "~/dir", "~/out"), "ok", ""},
        {op("move", "~/in/b.txt", "~/dir"), "ok", ""},
        {op("rename", "~/in/a.txt", " x/y "), "failed", "新しい名前に「/」は使えません"},
        {op("rename", "~/in/a.txt", "  "), "failed", "新しい名前に「/」は使えません"},
        {op("rename", "~/in/a.txt", "~c.txt"), "ok", ""},
        {op("trash", "~/gone.txt"), "missing", "~/gone.txt"},
    };
    for (const Case& c : cases) {
        const auto o = run(add(Macro::make("f", {c.s})));
        EXPECT_EQ(o.result, c.result) << c.s.summary();
        // An empty expected text means the message isn't checked.
        if (!c.message.empty()) {
            EXPECT_NE(o.message.value_or("").find(c.message), std::string::npos) << o.message.value_or("");
        }
        center.setMacros({});
    }
    EXPECT_TRUE(fs::is_directory(root / "new" / "deep"));
    EXPECT_TRUE(fs::is_directory(root / "out" / "dir" / "sub"));
    EXPECT_TRUE(fs::exists(root / "dir" / "b.txt"));
    // In a new name the tilde is an ordinary character; it isn't replaced by the home folder as it
    // is at the start of a path.
    EXPECT_TRUE(fs::exists(root / "in" / "~c.txt"));
    EXPECT_EQ(readFile(root / "out" / "a.txt"), "a.txt");
    // Names beginning with a dot would be leftovers of a copy that was built under a temporary
    // name.
    for (const auto& e : fs::directory_iterator(root / "out")) EXPECT_NE(e.path().filename().string().front(), '.');
}

TEST_F(RunTest, TwoOverlappingRunsKeepTheirOwnVariablesAndStacks) {
    // Called by A, the inner macro waits 1 s and then shows A's `who`, under the title of the
    // macro that was started.
    Macro inner = Macro::make("内側", {step(K::wait, [](MacroStep& s) { s.seconds = 1; }),
                                       step(K::notify, [](MacroStep& s) { s.text = "{who}"; })});
    add(inner);
    const Macro a = add(Macro::make("A", {step(K::setVar, [](MacroStep& s) { s.varName = "who"; s.text = "a"; }),
                                         step(K::callMacro, [&](MacroStep& s) { s.macro = inner.id; })}));
    Macro b = Macro::make("B", {step(K::wait, [](MacroStep& s) { s.seconds = 0.5; }),
                                step(K::notify, [](MacroStep& s) { s.text = "{who}"; })});
    add(b);
    center.run(a, "キー", {}, {});
    // B gets its `who` from the start itself and speaks at 0.5 s, in the middle of A's wait.
    // Variables held in common would make both show the same value.
    center.run(b, "時刻 09:00", {}, {{"who", "b"}});
    clock.advance(2);
    EXPECT_EQ(toast.shown, (std::vector<std::pair<std::string, std::string>>{{"B", "b"}, {"A", "a"}}));
}

// A process of the group that has not ended (zombies, which nothing may reap here, aside).
bool groupAlive(int pgid) {
    // Killed processes take a moment to disappear, so up to 200 looks are taken with 10 ms between
    // them, about 2 s in all, before the group counts as alive.
    for (int tries = 0; tries < 200; ++tries) {
        bool alive = false;
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            // Entries that aren't processes, and processes that vanished since the listing, have
            // no line to read and are passed over.
            if (!std::getline(stat, line)) continue;
            // The command name stands in parentheses and may itself contain spaces or a closing
            // one, so fields are counted from the last parenthesis: after ") " come state, parent
            // and group.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            int ppid = 0, group = 0;
            rest >> state >> ppid >> group;
            if (group == pgid && state != 'Z' && state != 'X') alive = true;
        }
        if (!alive) return false;
        ::usleep(10000);
    }
    return true;
}

class ShellTest : public RunTest {
public:
    // The shell step's outcome, waited for in virtual time.
    Outcome shell(const std::string& command, double limit = 60) {
        // The command's output travels through the variable `out` to a toast. When the command
        // fails, the second step isn't reached and no toast appears.
        return run(add(Macro::make("sh", {step(K::shell, [&](MacroStep& s) { s.text = command; s.varName = "out"; }),
                                          step(K::notify, [](MacroStep& s) { s.text = "{out}"; })})),
                   "キー", limit);
    }
    // The newest toast belongs to the last command that succeeded, so after a failing one this
    // still returns the earlier text.
    std::string printed() const { return toast.shown.empty() ? "<none>" : toast.shown.back().second; }
};

TEST_F(ShellTest, RealProcessesAndTheirEnds) {
    // One trailing line feed is taken off and no more: of the two printed, one remains.
    EXPECT_EQ(shell("printf 'a\\n\\n'").result, "ok");
    EXPECT_EQ(printed(), "a\n");
    // Of the two lines on standard error the message quotes the first.
    EXPECT_EQ(shell("echo one >&2; echo two >&2; exit 3").message,
              "「sh」を最後まで動かせませんでした（シェルが 3 で終わりました（one））");
    EXPECT_EQ(shell("exit 1").message, "「sh」を最後まで動かせませんでした（シェルが 1 で終わりました）");
    // cat ends at once because its input is at its end; if it waited for typing, the step would
    // run into its time limit.
    EXPECT_EQ(shell("cat").result, "ok");
    EXPECT_EQ(printed(), "");
    shell("pwd");
    // Both sides are resolved because the temporary folder may be reached through a link, which
    // pwd and `root` can spell differently.
    EXPECT_EQ(fs::canonical(printed()), fs::canonical(root));
    EXPECT_EQ(shell("kill -SEGV $$").message,
              "「sh」を最後まで動かせませんでした（シェルがシグナル " + std::to_string(SIGSEGV) + " で止まりました）");
    // 300000 bytes are more than a pipe usually holds. If standard error weren't read while the
    // child runs, the child would block and the step would report the time limit instead of exit
    // code 4.
    EXPECT_EQ(shell("head -c 300000 /dev/zero | tr '\\0' x >&2; exit 4").message.value_or("").find("終わりませんでした"),
              std::string::npos);
}

TEST_F(ShellTest, ACommandPastItsTimeLimitIsStoppedWithEverythingItStarted) {
    for (const char* command : {"sleep 60", "sleep 60 & wait"}) {
        const TimePoint started = clock.now();
        // $$ is the shell's own process id, which serves below as the id of its group. The second
        // command leaves a sleep in the background, so stopping the shell alone wouldn't be
        // enough. The limit of 40 s leaves room for the step's own 30.
        const auto o = shell(std::string("echo $$ > ") + (root / "pid").string() + "; " + command, 40);
        EXPECT_EQ(o.message, "「sh」を最後まで動かせませんでした（シェルが 30 秒で終わりませんでした）") << command;
        EXPECT_GE(clock.now() - started, 30.0);
        const std::string pid = readFile(root / "pid");
        EXPECT_FALSE(groupAlive(std::stoi(pid))) << command;
    }
}

// This process's resident memory in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    // The second number in statm is the resident part, counted in pages and therefore multiplied
    // by the page size.
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(ShellTest, AnOutputPastItsBoundEndsTheChildAndFailsTheStep) {
    const std::string tooLarge = "「sh」を最後まで動かせませんでした（シェルの出力が大きすぎます（8 MB まで））";
    // 8388608 bytes. The first case prints exactly that many and passes; the second prints one
    // more and fails.
    const std::string bound = std::to_string(8 * 1024 * 1024);
    const std::string pidFile = (root / "pid").string();
    struct Case {
        std::string command;
        std::optional<std::string> message;   // none: ok
    };
    const std::vector<Case> cases = {
        {"head -c " + bound + " /dev/zero | tr '\\0' x", std::nullopt},
        {"head -c " + std::to_string(8 * 1024 * 1024 + 1) + " /dev/zero | tr '\\0' x", tooLarge},
        {"echo $$ > " + pidFile + "; yes", tooLarge},
        // The group goes with its leader: a writer in the background does not keep the step.
        {"echo $$ > " + pidFile + "; yes & wait", tooLarge},
    };
    // Well past the bound and the copies of it, well short of what an unbounded reader takes.
    constexpr std::size_t allowance = 256u * 1024u * 1024u;
    for (const auto& c : cases) {
        // The first two cases write no process id, and one left by an earlier case would make the
        // checks look at the wrong group.
        fs::remove(pidFile);
        const Macro m = add(Macro::make("sh", {step(K::shell, [&](MacroStep& s) { s.text = c.command; s.varName = "out"; }),
                                               step(K::notify, [](MacroStep& s) { s.text = "{out}"; })}));
        auto out = std::make_shared<Outcome>();
        center.run(m, "キー", [out](const std::string& r, const std::optional<std::string>& msg) { *out = Outcome{r, msg, true}; });
        // Measured right after the start, so that the growth seen in the loop is what reading the
        // output costs.
        const std::size_t before = residentBytes();
        bool grew = false;
        // The same pacing as in run(), written out here because the memory has to be looked at in
        // every round.
        for (double t = 0; t < 60 && !out->called;) {
            if (!grew && residentBytes() > before + allowance) {
                // Ended here, so that an unbounded reader fails the test rather than the machine.
                grew = true;
                // The negative number addresses the whole group, so a background writer is ended
                // with its shell.
                if (fs::exists(pidFile)) ::kill(-std::stoi(readFile(pidFile)), SIGKILL);
            }
            if (processes.count() && processes.waitForEnds(0.02)) continue;
            clock.advance(0.25);
            t += 0.25;
        }
        clock.runPending();
        EXPECT_FALSE(grew) << c.command;
        EXPECT_TRUE(out->called) << c.command;
        if (c.message) EXPECT_EQ(out->message, c.message) << c.command;
        else EXPECT_EQ(out->result, "ok") << c.command << " " << out->message.value_or("");
        if (fs::exists(pidFile)) {
            EXPECT_FALSE(groupAlive(std::stoi(readFile(pidFile)))) << c.command;
        }
    }
    // Just the first case reaches its notify step, so there is one toast, and it carries the full
    // output with nothing cut off.
    ASSERT_EQ(toast.shown.size(), 1u);
    EXPECT_EQ(toast.shown.front().second.size(), 8u * 1024u * 1024u);
}

TEST_F(ShellTest, StandardErrorKeepsItsHeadOnly) {
    const auto o = shell("head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 4");
    ASSERT_TRUE(o.message);
    EXPECT_NE(o.message->find("シェルが 4 で終わりました（xxx"), std::string::npos);
    // Of the million bytes at most 64 KiB are kept; the further 200 allow for the wording around
    // them.
    EXPECT_LE(o.message->size(), 64u * 1024u + 200u);
}

TEST_F(ShellTest, AppleScriptRunsThroughTheHost) {
    const Macro m = add(Macro::make("as", {step(K::appleScript, [](MacroStep& s) { s.text = "return {v} & \"!\""; s.varName = "out"; }),
                                           step(K::notify, [](MacroStep& s) { s.text = "{out}"; })}));
    // Set before the run, since the fake answers while it is being started. The line feed at the
    // end of the result is removed, as with a shell's output.
    scripts.answer = platform::ScriptEnd{true, true, "done\n", "", 0, 0};
    EXPECT_EQ(center.macros().size(), 1u);
    auto o = run(m, "キー");
    EXPECT_EQ(o.result, "ok");
    EXPECT_EQ(printed(), "done");
    scripts.answer = platform::ScriptEnd{true, false, "", "構文エラー", 1, 0};
    EXPECT_EQ(run(m).message, "「as」を最後まで動かせませんでした（AppleScript が止まりました（構文エラー））");
    // With the first flag false the message speaks of the environment and not of the script.
    scripts.answer = platform::ScriptEnd{false, false, "", "", 0, 0};
    EXPECT_EQ(run(m).message, "「as」を最後まで動かせませんでした（この環境では AppleScript を動かせません）");
    scripts.answer.reset();
    // The step gives up after 120 s, so the usual 60 s of run() would return before there was any
    // outcome.
    EXPECT_EQ(run(m, "キー", 130).message, "「as」を最後まで動かせませんでした（AppleScript が 120 秒で終わりませんでした）");
}

} // namespace
} // namespace varnok::testing
