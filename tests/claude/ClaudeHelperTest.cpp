// The helper through its chunks and its exit on the virtual clock, over a process service that
// only records: phases, texts, costs, the one retry, which written files are drafts.

#include "ClaudeHelperFixture.h"

#include <gtest/gtest.h>

#include <map>

#include <csignal>
#include <sys/stat.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Drives a ClaudeHelper with no real child. The fake keeps each request with its completion
// callback, the tests feed output through take(), and end() then hands over the exit. What the
// helper did is read back from its own values, from model.calls and from the recorded starts and
// signals. A run has to be started before end(), which takes the callback of the last start. Time
// moves by clock.advance() alone, so the wait between the two stop signals costs no real time.
struct FakeProcesses final : platform::Processes {
    struct Started {
        platform::ProcessRequest request;
        std::function<void(platform::ProcessEnd)> done;
    };
    std::vector<Started> started;
    std::vector<std::pair<Id, int>> signals;
    std::vector<Id> abandoned;
    Id start(const platform::ProcessRequest& request, std::function<void(platform::ProcessEnd)> done) override {
        // The id is the count after the push, so the first run is 1, the id the stop test expects
        // beside SIGTERM.
        started.push_back({request, std::move(done)});
        return started.size();
    }
    platform::DetachedStart startDetached(const platform::ProcessRequest&) override { return {0, "not here"}; }
    void signal(Id id, int signal) override { signals.emplace_back(id, signal); }
    void abandonPipes(Id id) override { abandoned.push_back(id); }
    // Stays true even after end(), so the callback is the one sign of an exit that this fake
    // gives.
    bool running(Id) const override { return true; }
    int ownId() const override { return 1; }
    std::map<std::string, std::string> ownEnvironment() const override { return {}; }
    // A signal other than 0 makes this a death by signal: end(0, "", 9) reports exited as false
    // with status 0. The callback runs inside this call, so a retry already stands in started when
    // end() returns.
    void end(int status, const std::string& errorText = "", int signal = 0) {
        platform::ProcessEnd e;
        e.started = true;
        e.exited = signal == 0;
        e.status = status;
        e.signal = signal;
        e.errorOutput = errorText;
        started.back().done(e);
    }
};

class ClaudeHelperTest : public ::testing::Test, public ClaudeHelperFixture {
public:
    ClaudeHelperTest() {
        s = services(processes);
        // Answers by path alone, so no file has to exist at the place of the tool.
        s.executable = [this](const fs::path& p) { return p == home / ".local/bin/claude"; };
        helper = std::make_unique<ClaudeHelper>(s);
        attach(*helper);
    }
    void lines(const std::vector<std::string>& text) {
        // Adds the break that completes a line. Tests of partial lines call take() directly.
        for (const std::string& l : text) helper->take(l + "\n");
    }
    // Declared before the helper, so it is destroyed after it and a helper going down can still
    // reach its process service.
    FakeProcesses processes;
    ClaudeServices s;
    std::unique_ptr<ClaudeHelper> helper;
};

TEST_F(ClaudeHelperTest, ACharacterSplitBetweenChunksAndALastLineWithoutBreak) {
    helper->start(ClaudeTask::build("作って"));
    ASSERT_TRUE(helper->running());
    EXPECT_EQ(helper->status.get(), "新しいマクロを組んでいます");
    const std::string line = R"({"type":"assistant","message":{"content":[{"type":"text","text":"作りました"}]}})";
    // Adding 1 leaves the first byte of the character in one chunk and the other two in the next;
    // decoding chunk by chunk would spoil the text.
    const std::size_t cut = line.find("作") + 1;   // inside the character's three bytes
    helper->take(line.substr(0, cut));
    helper->take(line.substr(cut) + "\n");
    helper->take(resultLine("", 0.01));   // no line break: read at the exit
    processes.end(0);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    // The result line carried an empty text, so the reply stays what the assistant message said.
    EXPECT_EQ(helper->reply.get(), "作りました");
    EXPECT_DOUBLE_EQ(helper->cost.get(), 0.01);
    // With no draft written, a macro run still refreshes the model but selects nothing.
    EXPECT_EQ(model.calls, std::vector<std::string>{"refresh"});
}

TEST_F(ClaudeHelperTest, ADraftWithProblemsIsRetriedOnceAndBothCostsCount) {
    helper->start(ClaudeTask::build("作って"));
    const fs::path draft = macroDrafts() / "a.json";
    // Written after start(), because a file left as it was before the run does not count as a
    // draft.
    write(draft, "{ broken");
    // The same path is reported twice, yet written() holds it once.
    lines({writeLine(draft), writeLine(draft), resultLine("a.json を作りました", 0.02)});
    EXPECT_EQ(helper->written().size(), 1u);
    processes.end(0);
    // The exit handler found the broken JSON and started the second run itself; nothing here calls
    // start() again.
    ASSERT_EQ(processes.started.size(), 2u);
    ASSERT_TRUE(helper->current());
    EXPECT_EQ(helper->current()->kind, ClaudeTask::Kind::retry);
    EXPECT_EQ(helper->current()->file, draft);
    EXPECT_FALSE(helper->current()->problems.empty());
    EXPECT_EQ(helper->status.get(), "点検で見つかったところを直しています");

    lines({resultLine("直しました", 0.03)});   // left as it was: the retry still opens it
    processes.end(0);
    EXPECT_EQ(processes.started.size(), 2u);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    // 0.02 of the first run plus 0.03 of the retry. A retry adds to the cost, while a new request
    // sets it back to 0, as the last lines show.
    EXPECT_NEAR(helper->cost.get(), 0.05, 1e-9);
    // The broken file yields no macro name, so the text shows the file name without its extension.
    EXPECT_EQ(helper->doneText.get(), "下書き「a」ができました。中身を見て「マクロに入れる」を押してください");
    EXPECT_EQ(model.calls, (std::vector<std::string>{"refresh", "select:a.json"}));

    helper->start(ClaudeTask::build("次"));
    EXPECT_DOUBLE_EQ(helper->cost.get(), 0.0);
}

TEST_F(ClaudeHelperTest, FailedExitsWordTheirStatusAndTheErrorTail) {
    struct Case {
        const char* name;
        int status, signal;
        std::string errorText;
        std::string reply;
    };
    // The second text is 600 a's, 400 b's and a break, 1,001 bytes. All 400 b's are expected, so
    // the break is trimmed before the last 400 are taken. The last case begins with two
    // continuation bytes that have lost their first byte; they are dropped and the whole character
    // after them stays.
    const Case cases[] = {
        {"status 1, nothing on standard error", 1, 0, "", "Claude Code が途中で止まりました（終了コード 1）。"},
        {"the last 400 of 1,000", 2, 0, std::string(600, 'a') + std::string(400, 'b') + "\n",
         "Claude Code が途中で止まりました（終了コード 2）。\n" + std::string(400, 'b')},
        {"a signal as its number", 0, 9, " oops ", "Claude Code が途中で止まりました（終了コード 9）。\noops"},
        {"a tail cut inside a character", 1, 0, std::string("\x82\xA2") + "あ", "Claude Code が途中で止まりました（終了コード 1）。\nあ"},
    };
    for (const Case& c : cases) {
        // One helper serves all the cases, so this also shows that a failed run leaves it ready
        // for the next start.
        helper->start(ClaudeTask::build("x"));
        processes.end(c.status, c.errorText, c.signal);
        EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed) << c.name;
        EXPECT_EQ(helper->reply.get(), c.reply) << c.name;
    }
}

TEST_F(ClaudeHelperTest, AStopEndsTheRunAndSaysSo) {
    helper->start(ClaudeTask::build("x"));
    helper->start(ClaudeTask::setting(DraftArea::palette, "y"));   // ignored while running
    EXPECT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(helper->settingArea.get(), std::nullopt);
    helper->stop();
    // SIGTERM goes out and the pipes are given up at once, before the clock moves.
    EXPECT_EQ(processes.signals, (std::vector<std::pair<platform::Processes::Id, int>>{{1, SIGTERM}}));
    EXPECT_EQ(processes.abandoned, std::vector<platform::Processes::Id>{1});
    // 1.9 seconds is still inside the grace, and the further 0.1 completes its 2 seconds and
    // brings SIGKILL.
    clock.advance(1.9);
    EXPECT_EQ(processes.signals.size(), 1u);
    clock.advance(0.1);
    EXPECT_EQ(processes.signals.back(), (std::pair<platform::Processes::Id, int>{1, SIGKILL}));
    // The exit carries signal 9, but a stopped run words itself as stopped and not as exit code 9.
    processes.end(0, "", SIGKILL);
    EXPECT_EQ(helper->reply.get(), "止めました。");
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    clock.advance(5);
    // SIGTERM and SIGKILL remain the only two signals; the end of the run leaves no timer that
    // sends another.
    EXPECT_EQ(processes.signals.size(), 2u);
}

TEST_F(ClaudeHelperTest, OnlyFreshJsonFilesDirectlyInTheDraftsFolderAreDrafts) {
    const fs::path old = macroDrafts() / "old.json";
    // A valid macro, so it is left out for its age and not for its content.
    write(old, R"({"name":"前の","steps":[]})");
    helper->start(ClaudeTask::build("x"));
    // One path for each rule: a wrong extension, a place outside the drafts folder, and a
    // subfolder of it.
    const fs::path guide = macroDrafts() / "guide.md", outside = data / "macros.json", deeper = macroDrafts() / "x/b.json";
    write(guide, "g");
    write(outside, "[]");
    write(deeper, "{}");
    // Refused writes name files the tool never changed; "old.json" is as it was.
    lines({writeLine(outside), writeLine(guide), writeLine(deeper), writeLine(old), writeLine(macroDrafts() / "none.json"),
           resultLine("書けませんでした", 0)});
    processes.end(0);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_EQ(helper->reply.get(), "書けませんでした");
    EXPECT_EQ(helper->doneText.get(), "");
    // No draft counted, so there was nothing to check and no retry, although "x/b.json" holds no
    // proper macro.
    EXPECT_EQ(processes.started.size(), 1u);
}

TEST_F(ClaudeHelperTest, ASettingDraftOpensForReview) {
    helper->start(ClaudeTask::setting(DraftArea::remap, "F6 で挨拶"));
    EXPECT_EQ(helper->settingArea.get(), DraftArea::remap);
    // The upper-case extension still counts as JSON.
    const fs::path draft = settingDrafts() / "Greeting.JSON";
    write(draft, R"({"rules":[{"key":"f6","do":{"kind":"text","text":"こんにちは"}}]})");
    lines({writeLine(draft), resultLine("", 0)});
    processes.end(0);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_EQ(helper->doneText.get(), "下書きができました。中身を見て「入れる」を押してください");
    // A setting run asks for the context and then shows the draft, where a macro run refreshes and
    // selects.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"context", "show:Greeting.JSON"}));
    const auto& request = processes.started.front().request;
    // Index 5 is the value after "--add-dir"; the prompt and the role with their flags fill 0 to
    // 3.
    EXPECT_EQ(request.args.at(5), data.string());
    EXPECT_EQ(request.workingFolder, work);
    // Both guides are in place, though the request concerned settings alone.
    EXPECT_TRUE(fs::exists(settingDrafts() / SettingDrafts::guideName));
    EXPECT_TRUE(fs::exists(macroDrafts() / MacroDrafts::guideName));
}

TEST_F(ClaudeHelperTest, ALineOverTheLimitIsSkippedToItsBreak) {
    helper->start(ClaudeTask::build("x"));
    const std::string chunk(1 << 20, 'x');
    // Nine chunks here and one below make 10 MiB before the first break. The complete line behind
    // that break, in the same chunk, must still be read.
    for (int i = 0; i < 9; ++i) helper->take(chunk);
    helper->take(chunk + "\n" + resultLine("届きました", 0) + "\n");
    processes.end(0);
    EXPECT_EQ(helper->reply.get(), "届きました");
}

TEST_F(ClaudeHelperTest, FailuresAtTheStart) {
    // The area is set first, so the page that asked shows why.
    s.executable = [](const fs::path&) { return false; };
    ClaudeHelper missing(s);
    missing.start(ClaudeTask::setting(DraftArea::launcher, "x"));
    EXPECT_EQ(missing.phase.get(), ClaudeHelper::Phase::failed);
    EXPECT_EQ(missing.settingArea.get(), DraftArea::launcher);
    EXPECT_EQ(missing.reply.get(),
              "Claude Code（claude コマンド）が見つかりませんでした。ターミナルで Claude Code を入れてから、もう一度頼んでください。");
    EXPECT_TRUE(processes.started.empty());

    // A working folder someone else could have made or linked.
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, work);
    // This helper still finds the tool although s.executable was replaced above, as it keeps the
    // services it was built with.
    helper->start(ClaudeTask::build("x"));
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    EXPECT_EQ(helper->reply.get(), "Claude Code を起動できませんでした（" + work.string() + ": is a symbolic link）");
    // Removes the link itself and leaves the folder it points to.
    fs::remove(work);
    fs::create_directory(work);
    ::chmod(work.c_str(), 0755);
    helper->start(ClaudeTask::build("x"));
    EXPECT_EQ(helper->reply.get(), "Claude Code を起動できませんでした（" + work.string() + ": open to other users）");
    fs::remove(work);
    // With nothing at the path, the helper creates the folder itself.
    helper->start(ClaudeTask::build("x"));
    EXPECT_TRUE(helper->running());
    struct stat st {};
    // lstat does not follow links, so a link in place of the folder would show its own mode. The
    // mask keeps the permission and special bits and drops the file type.
    ASSERT_EQ(::lstat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ClaudeHelperTest, NothingReachesAModelThatIsGone) {
    helper->start(ClaudeTask::setting(DraftArea::palette, "x"));
    const fs::path draft = settingDrafts() / "p.json";
    write(draft, R"({"rules":[{"key":"f6","do":{"kind":"text","text":"こんにちは"}}]})");
    lines({writeLine(draft)});
    // Ended between the output and the exit: the draft is valid and would have been shown, but the
    // run finishes without a call to the model.
    guard.end();
    processes.end(0);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_TRUE(model.calls.empty());
}

} // namespace
} // namespace varnok::testing
