// The built program, started as the desktop would start it: a fresh home and runtime folder, the
// offscreen Qt platform and the simulated desktop.

#include "shell/BuiltProgram.h"

#include "platform/virtual/VirtualServices.h"
#include "remap/RulesFile.h"
#include "settings/LaunchEntry.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30'000;

class ProcessTest : public testing::BuiltProgram {
protected:
    ProcessTest() : BuiltProgram("varnok-proc", kWaitMs) {
        env.insert("VARNOK_PLATFORM", "virtual");
        // The stand-ins' lines mark the start-up steps; they reach standard error only when asked.
        env.insert("VARNOK_VERBOSE", "1");
    }

    struct Outcome {
        int status = -1;
        std::string out;
    };
    Outcome runToEnd(const QStringList& args) {
        QProcess& p = start(args);
        EXPECT_TRUE(p.waitForFinished(kWaitMs));
        return {p.exitCode(), p.readAllStandardOutput().toStdString()};
    }

    // Reads the program's log until it holds text count times; false when the program ends first.
    bool waitForLog(QProcess& p, std::string& log, const std::string& text, int count = 1) {
        auto occurrences = [&] {
            int n = 0;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
            return n;
        };
        p.setReadChannel(QProcess::StandardError);
        while (occurrences() < count) {
            if (!p.waitForReadyRead(kWaitMs)) return false;
            log += p.readAllStandardError().toStdString();
        }
        return true;
    }
};

struct CheckCase {
    const char* name;
    QStringList args;
    int status;
    const char* out;
};

class ProcessCheckTest : public ProcessTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ProcessCheckTest, AnswersWithoutStartingTheApplication) {
    const std::pair<const char*, const char*> drafts[] = {
        {"name-only.json", R"({"name":"名前だけ"})"},
        {"branch.json", R"({"name":"K","steps":[{"kind":"ifThen","mode":"var","varName":"v","then":[{"kind":"key"}]}]})"},
        {"list.json", R"([{"name":"A","steps":[{}]}])"},
        {"clean.json", R"({"name":"OK","steps":[{"kind":"wait"}],"note":"メモ"})"},
        {"rules.json", R"({"rules":[]})"},
    };
    for (auto [name, text] : drafts) std::ofstream(root / name) << text;
    QStringList args = GetParam().args;
    for (QString& a : args)
        if (a.startsWith("@/")) a = QString::fromStdString((root / a.mid(2).toStdString()).string());
    const Outcome got = runToEnd(args);
    EXPECT_EQ(got.status, GetParam().status);
    EXPECT_EQ(got.out, GetParam().out);
    EXPECT_FALSE(fs::exists(root / "run" / "varnok.sock"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessCheckTest,
    ::testing::Values(CheckCase{"usage", {"--check"}, 2, "使い方: varnok --check <下書きの JSON>\n"},
                      CheckCase{"loginMarkerIgnored", {"--login-item", "--check"}, 2,
                                "使い方: varnok --check <下書きの JSON>\n"},
                      CheckCase{"missing", {"--check", "/nowhere/draft.json"}, 1,
                                "NG 読めません: ファイルを読めませんでした（まだ届いていないか、空です）\n"},
                      CheckCase{"nameOnly", {"--check", "@/name-only.json", "--check"}, 1,
                                "マクロ「名前だけ」 手順 0つ\nNG 手順（steps）がありません\n"},
                      CheckCase{"branchStep", {"--check", "@/branch.json"}, 1,
                                "マクロ「K」 手順 1つ\nNG 手順 1-当てはまる-1（キーを押す）: 中身が足りません\n"},
                      CheckCase{"list", {"--check", "@/list.json"}, 1,
                                "NG 読めません: JSON のオブジェクトとして読めませんでした"
                                "（1つのファイルに1つのマクロを、{ } で書いてください）\n"},
                      CheckCase{"clean", {"--check", "@/clean.json"}, 0, "マクロ「OK」 手順 1つ\nOK 入れられます\n"},
                      CheckCase{"settingDraft", {"--check", "@/rules.json"}, 1,
                                "NG 読めません: rules（割り当て・入れ替え）・palettes（パレット）・entries（ランチャー）"
                                "のどれかを、配列で書いてください\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, ASecondStartHandsOverAndExits) {
    QProcess& first = start({"varnok-app://show/Early"});
    std::string log;
    ASSERT_TRUE(waitForLog(first, log, "updates.beginLaunch")) << log;
    EXPECT_EQ(fs::status(root / "run" / "varnok.sock").type(), fs::file_type::socket);

    // Only the program's own URL crosses over.
    EXPECT_EQ(runToEnd({"varnok-app://run/Daily", "https://not-ours"}).status, 0);
    ASSERT_TRUE(waitForLog(first, log, "a later start handed over 1 URL(s)")) << log;
    EXPECT_EQ(log.find("not-ours"), std::string::npos);

    // A plain second start is a reopen.
    EXPECT_EQ(runToEnd({}).status, 0);
    ASSERT_TRUE(waitForLog(first, log, "a later start asked to reopen")) << log;

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProcessTest, AStaleSocketOfACrashedRunDoesNotStopTheNextStart) {
    QProcess& crashed = start({});
    std::string log;
    ASSERT_TRUE(waitForLog(crashed, log, "updates.beginLaunch")) << log;
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(kWaitMs));
    ASSERT_TRUE(fs::exists(root / "run" / "varnok.sock"));

    QProcess& next = start({});
    std::string nextLog;
    EXPECT_TRUE(waitForLog(next, nextLog, "updates.beginLaunch")) << nextLog;
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(ProcessTest, WithoutARuntimeFolderTheSocketLivesInAPrivateOne) {
    env.remove("XDG_RUNTIME_DIR");
    QProcess& p = start({});
    std::string log;
    ASSERT_TRUE(waitForLog(p, log, "updates.beginLaunch")) << log;
    const fs::path folder = root / ("varnok-" + std::to_string(::getuid()));
    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(fs::status(folder / "varnok.sock").type(), fs::file_type::socket);
}

// The terminal sees one line saying that the status item is simulated, and none of the stand-ins',
// the start-up time's or the hand-overs'.
TEST_F(ProcessTest, AStartOnTheSimulatedDesktopSaysSoInOneLine) {
    env.remove("VARNOK_VERBOSE");
    QProcess& first = start({});
    std::string log;
    ASSERT_TRUE(waitForLog(first, log, "the status item is simulated")) << log;
    const std::string stop = "kill " + std::to_string(first.processId()) + " stops it";
    // A reopen is answered from the event loop, after every start-up step has run; the running copy
    // has taken it in full once the later start hears its answer, and quits after it.
    EXPECT_EQ(runToEnd({}).status, 0);
    EXPECT_EQ(runToEnd({"varnok-app://open"}).status, 0);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    log += first.readAllStandardError().toStdString();

    EXPECT_EQ(log.find("no feature takes"), std::string::npos) << log;
    EXPECT_EQ(log.find("loaded in"), std::string::npos) << log;
    EXPECT_EQ(log.find("a later start"), std::string::npos) << log;
    EXPECT_EQ(log.find("the status item is simulated"), log.rfind("the status item is simulated")) << log;
    EXPECT_NE(log.find(stop), std::string::npos) << log;
    // That line is the program's only one (Qt's offscreen platform adds notes of its own).
    int own = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("varnok:")) ++own;
    EXPECT_EQ(own, 1) << log;
}

// A large configuration: the main window the start opens makes its first rows only, so a signal sent
// as it opens ends the program through its quit steps at once.
class SignalWhileOpening : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileOpening, EndsTheProgramThroughItsQuitSteps) {
    const fs::path data = root / "data";
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
    fs::create_directories(root / "config" / "varnok" / "defaults");
    std::ofstream(root / "config" / "varnok" / "defaults" / "app.varnok.Varnok.json")
        << R"({"onboardingShown":true,"onboardingFreshApplied":true})";
    const fs::path folder = data / "app.varnok.Varnok";
    fs::create_directories(folder);
    {
        platform::VirtualServices services(folder);
        const Store store(services.platform());
        std::vector<LaunchEntry> entries;
        std::vector<RemapRule> rules;
        for (int i = 0; i < 10'000; ++i) {
            LaunchEntry e = LaunchEntry::make("App " + std::to_string(i), "/Applications/App.app", "com.example.app");
            e.key = KeyCombo{std::uint32_t(i % 50), std::uint32_t(0x100 + (i / 50) * 0x200)};
            entries.push_back(std::move(e));
            RemapRule r = RemapRule::make(true, std::uint32_t(i % 120), std::uint64_t(i / 120), RemapTrigger::press);
            r.target.key = KeyCombo{53, 0};
            rules.push_back(std::move(r));
        }
        store.save(entries, folder / Store::entriesFileName);
        saveRules(store, rules, folder / Store::rulesFileName);
    }

    QProcess& p = start({"varnok-app://show/Opening"});
    std::string log;
    // The window opens in the turn that logs the load.
    ASSERT_TRUE(waitForLog(p, log, "loaded in")) << log;
    EXPECT_EQ(fs::status(root / "run" / "varnok.sock").type(), fs::file_type::socket);
    ASSERT_EQ(::kill(pid_t(p.processId()), GetParam()), 0);
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The quit steps ran: the socket of later starts is gone.
    EXPECT_FALSE(fs::exists(root / "run" / "varnok.sock"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileOpening, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "term" : "int"); });

} // namespace
} // namespace varnok
