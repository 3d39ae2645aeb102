// "varnok --check" as a terminal runs it: no display, the settings of the place VARNOK_CONFIG_DIR
// names, the report on standard output and the status.

#include "ClaudeFixture.h"
#include "base/Files.h"
#include "base/Json.h"
#include "macro/MacrosFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#ifdef VARNOK_BINARY

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Status stays -1 when no pipe could be made, and is also -1 when the child ended by a signal, so
// neither can pass for a real exit code.
struct CheckRun {
    int status = -1;
    std::string out;
};

// Builds a home and a settings folder for each test and starts the real program on them, so what
// is compared is exactly what a terminal would show.
class CheckProcessTest : public ::testing::Test {
protected:
    CheckProcessTest() {
        fs::create_directories(home / "apps");
        fs::create_directories(config);
        // The unnamed stream closes at the end of the statement, so the file is written out before
        // any child starts.
        std::ofstream(home / "apps" / "editor.desktop") << "[Desktop Entry]\nName=Editor\n";
        Macro mail;
        // The clean draft refers to this macro by name, so the two texts must stay the same.
        mail.name = "メールを書く";
        writeFileAtomically(config / macrosFileName, prettyJson(encodeMacros({mail})));
        fs::create_directories(home / "drafts");
        // Copied below the home folder so that a draft can also be named with a tilde.
        for (const auto& e : fs::directory_iterator(VARNOK_DRAFT_FIXTURES))
            fs::copy_file(e.path(), home / "drafts" / e.path().filename());
    }

    // Started with an environment of its own: no display of any kind.
    CheckRun check(const std::vector<std::string>& args) const {
        // Element 0 is the read end and 1 the write end. The child makes the write end its
        // standard output; standard error is not captured.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeEnds[1], 1);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            // The child gets this list and nothing from the test's own environment, so the absence
            // of display variables holds on any machine. The fixed locale does the same for
            // language settings.
            std::vector<std::string> env{"HOME=" + home.string(), "VARNOK_CONFIG_DIR=" + config.string(),
                                         "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                         "XDG_DATA_HOME=" + (home / ".local/share").string(), "LC_ALL=C.UTF-8"};
            std::vector<std::string> argv{VARNOK_BINARY};
            argv.insert(argv.end(), args.begin(), args.end());
            // These hold pointers into the strings above, so argv and env must not change from
            // here on. execve needs a null pointer at the end of both lists.
            std::vector<char*> a, e;
            for (auto& s : argv) a.push_back(s.data());
            for (auto& s : env) e.push_back(s.data());
            a.push_back(nullptr);
            e.push_back(nullptr);
            ::execve(VARNOK_BINARY, a.data(), e.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        CheckRun run;
        char buffer[4096];
        // Reads to the end before waiting: a child with more output than the pipe holds would
        // block on writing, and waiting first would then hang both. The end arrives because the
        // parent has closed its own copy of the write end.
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child whose execve failed exits with 127, which matches none of the statuses expected
        // below.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    std::string draft(const char* name) const { return (home / "drafts" / name).string(); }

    // Comes before home and config, which are computed from it; members are initialized in the
    // order declared.
    TempFolder folder{"varnok-check"};
    fs::path home = folder.path() / "home";
    fs::path config = folder.path() / "config";
};

TEST_F(CheckProcessTest, ACleanDraftWithWarningsOnlyCanBeAdopted) {
    // No shell is involved, so the tilde reaches the program as it stands and has to be resolved
    // there from HOME.
    const CheckRun run = check({"--check", "~/drafts/clean.json"});
    // The report holds a warning about an application that is not installed, yet warnings alone
    // leave the status at 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "設定の下書き: ランチャー 1件・割り当て 2件・パレット 1件\n"
              "  org.example.Editor で F6 を押したら、パレット「メール」を出す\n"
              "  F7 を短く押したら マクロ「メールを書く」を動かす、押し続けたらパレット「メール」を出す\n"
              "  パレット「メール」 項目 3件（新しく作る）\n"
              "  Editor を キーなし で開く\n"
              "注意 割り当て 1: この Mac に入っていないアプリです: org.example.Editor\n"
              "OK 入れられます\n");
}

TEST_F(CheckProcessTest, WarningsComeBeforeProblemsAndProblemsFail) {
    const CheckRun run = check({"--check", draft("problems.json")});
    EXPECT_EQ(run.status, 1);
    // The warning for rule 2 is printed ahead of the problem with rule 1: kinds are grouped first,
    // and numbers ascend within the rules. The summary describes one rule, the only one of the
    // three without a problem.
    EXPECT_EQ(run.out,
              "設定の下書き: 割り当て 1件\n"
              "  org.example.Editor で F8 を押したら、「こんにちは」を入力する\n"
              "注意 割り当て 2: この Mac に入っていないアプリです: org.example.Editor\n"
              "NG 割り当て 1: 「rcmd」には、押し方「longPress」を使えません。使えるのは press・alone・hold・tapHold・double\n"
              "NG 割り当て 3: 「ないマクロ」という名前のマクロが見つかりません（macros.json の name か id を書いてください）\n"
              "NG ランチャー 1: この Mac に入っていないアプリです: org.example.Editor\n");
}

TEST_F(CheckProcessTest, WholeFileErrorsMacroDraftsAndTheUsage) {
    // Statuses in the table: 0 for a draft that can be adopted, 1 for one that cannot be read or
    // is missing, 2 when the file argument is left out.
    const std::pair<std::vector<std::string>, CheckRun> cases[] = {
        {{"--check", draft("empty-rules.json")},
         {1, "NG 読めません: rules（割り当て・入れ替え）・palettes（パレット）・entries（ランチャー）のどれかを、配列で書いてください\n"}},
        {{"--check", draft("macro.json")}, {0, "マクロ「待つだけ」 手順 1つ\nOK 入れられます\n"}},
        {{"--check", draft("gone.json")}, {1, "NG 読めません: ファイルを読めませんでした（まだ届いていないか、空です）\n"}},
        {{"--check"}, {2, "使い方: varnok --check <下書きの JSON>\n"}},
    };
    for (const auto& [args, expected] : cases) {
        const CheckRun run = check(args);
        // The last argument names the failing case: the draft's path, or "--check" itself for the
        // usage case.
        EXPECT_EQ(run.status, expected.status) << args.back();
        EXPECT_EQ(run.out, expected.out) << args.back();
    }
}

} // namespace
} // namespace varnok::testing

#endif
