// Placeholders and the quoting that keeps a value data wherever it stands in a shell command.

#include "macro/MacroKinds.h"
#include "macro/MacroVars.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using MacroVars::Quoting;

MacroVars::Surroundings around(std::string clip = "clip") {
    MacroVars::Surroundings s;
    s.clipboard = [clip] { return clip; };
    s.machine = "TEST-MAC";
    s.now = 1767571200 + 9 * 3600;   // Monday 2026-01-05 09:00 UTC
    s.timeZone = "UTC";
    return s;
}

TEST(MacroExpand, NamesDatesAndWhatStaysAsWritten) {
    const MacroVariables vars{{"月", "12"}, {"v", "{月}"}, {"名前", "a'b; echo x"}};
    struct Case {
        const char* text;
        Quoting quoting;
        const char* out;
    };
    const Case cases[] = {
        {"{月}月分 {知らない} {a,b}", Quoting::none, "12月分 {知らない} {a,b}"},
        {"{日時} {a b} {a:b}", Quoting::none, "{日時} {a b} {a:b}"},
        {"{日時:yyyy-MM-dd}", Quoting::shell, "2026-01-05"},
        {"{日時ja:EEEE}", Quoting::none, "月曜日"},
        {"{v}", Quoting::none, "{月}"},
        {"{クリップボード}/{クリップボード} {Mac}", Quoting::none, "clip/clip TEST-MAC"},
        {"echo {名前}", Quoting::shell, "echo 'a'\\''b; echo x'"},
        {"printf %s {値}", Quoting::shell, "printf %s {値}"},
        {"return {名前}", Quoting::appleScript, "return \"a'b; echo x\""},
        {"return \"<{名前}>\"", Quoting::appleScript, "return \"<a'b; echo x>\""},
        {"-- {名前}", Quoting::appleScript, "-- a'b; echo x"},
        {"{{月}}", Quoting::none, "{12}"},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroVars::expand(c.text, vars, c.quoting, around()), c.out) << c.text;

    EXPECT_EQ(MacroVars::asQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(MacroVars::asQuote(""), "\"\"");
    EXPECT_EQ(MacroVars::quote(""), "''");
    int reads = 0;
    MacroVars::Surroundings counted = around();
    counted.clipboard = [&reads] { return std::to_string(++reads); };
    EXPECT_EQ(MacroVars::expand("{クリップボード}{クリップボード}", {}, counted), "12");
    EXPECT_EQ(MacroVars::expand("{Mac}", {{"Mac", "mine"}}, counted), "mine");
}

TEST(MacroExpand, TextEdits) {
    EXPECT_EQ(MacroVars::edit("a b a", "replace", "", "x"), "a b a");
    EXPECT_EQ(MacroVars::edit("a b a", "replace", "a", "x"), "x b x");
    EXPECT_EQ(MacroVars::edit("  a\nb \n", "nonsense", "", ""), "a\nb");
    EXPECT_EQ(MacroVars::edit("one\ntwo", "firstLine", "", ""), "one");
    EXPECT_EQ(MacroVars::edit("\ntwo", "firstLine", "", ""), "");
    EXPECT_EQ(MacroVars::edit("straße", "upper", "", ""), "STRASSE");
}

struct Ran {
    int status = -1;
    std::string out;
};

Ran runShell(const char* shell, const std::string& command, const fs::path& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string cd = "cd '" + folder.string() + "' || exit 99\n" + command;
    char* argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(cd.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, shell, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Ran r;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (rc != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each hostile value is printed, never run, in every place a placeholder can stand.
TEST(MacroExpand, ValuesReachTheShellAsDataWhereverThePlaceholderStands) {
    TempFolder folder("macro-shell");
    const std::string hostile[] = {
        "a$(touch RAN)b", "x`touch RAN`y", "q'\"; touch RAN; echo \"'", "one\ntwo \\ $HOME", "${HOME}'$'\\n",
    };
    struct Where {
        const char* name;
        const char* command;
        const char* before;
        const char* after;
        bool posix;   // dash reads it too
    };
    const Where places[] = {
        {"word", "printf %s {v}", "", "", true},
        {"double quotes", "printf %s \"<{v}>\"", "<", ">", true},
        {"single quotes", "printf %s '<{v}>'", "<", ">", true},
        {"dollar quotes", "printf %s $'<{v}>'", "<", ">", false},
        {"substitution in quotes", "printf %s \"<$(printf %s {v})>\"", "<", ">", true},
        {"backquotes in quotes", "printf %s \"<`printf %s {v}`>\"", "<", ">", true},
        {"here-document", "cat <<END\n<{v}>\nEND", "<", ">\n", true},
        {"quoted here-document", "cat <<'END'\n<{v}>\nEND", "<", ">\n", true},
        {"tab here-document", "cat <<-END\n\t<{v}>\n\tEND", "<", ">\n", true},
        {"comment", "printf %s ok # {v}", "", "", true},
    };
    for (const char* shell : {"/bin/sh", "/bin/zsh"}) {
        if (!fs::exists(shell)) continue;
        const bool posixOnly = std::string(shell) == "/bin/sh";
        for (const Where& w : places) {
            if (posixOnly && !w.posix) continue;
            for (const std::string& value : hostile) {
                SCOPED_TRACE(std::string(shell) + " / " + w.name + " / " + value);
                const std::string command = MacroVars::expand(w.command, {{"v", value}}, Quoting::shell, around());
                const Ran r = runShell(shell, command, folder.path());
                EXPECT_EQ(r.status, 0) << command;
                const std::string expected = std::string(w.name) == "comment" ? "ok" : w.before + value + w.after;
                EXPECT_EQ(r.out, expected) << command;
                EXPECT_FALSE(fs::exists(folder / "RAN")) << command;
                fs::remove(folder / "RAN");
            }
        }
    }
}

TEST(MacroExpand, AValueHoldingItsHereDocumentsEndLineFailsTheStep) {
    try {
        MacroVars::expand("cat <<END\n{v}\nEND", {{"v", "x\nEND\ntouch RAN"}}, Quoting::shell, around());
        FAIL() << "expanded";
    } catch (const MacroStepError& e) {
        EXPECT_EQ(e.text(), "値に、ヒアドキュメントの終わりの行（END）があります");
    }
    EXPECT_THROW(MacroVars::expand("cat <<-END\n\t{v}\nEND", {{"v", "\tEND"}}, Quoting::shell, around()), MacroStepError);
    EXPECT_NO_THROW(MacroVars::expand("cat <<END\n{v}\nEND", {{"v", "ENDING"}}, Quoting::shell, around()));
}

TEST(MacroFilePaths, ResolveExpandsTrimsAndTakesTheHome) {
    EXPECT_EQ(MacroFiles::resolve("  ~/a/{名前} ", {{"名前", "b c"}}, around(), "/home/u"), "/home/u/a/b c");
    EXPECT_EQ(PaletteRunner::expand("\t~\n", "/h"), "~\n");
}

} // namespace
} // namespace varnok::testing
