// Placeholders and the quoting that keeps a value data wherever it stands in a shell command.

#include "macro/MacroKinds.h"
#include "macro/MacroVars.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <vector>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using MacroVars::Quoting;

// The clock and time zone are fixed so that date placeholders give the same text on every machine:
// 月曜日 for the weekday and 2026-01-05 for the day. The clipboard function holds its own copy of the
// string, so the result may outlive the argument.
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
    // Replacement is a single pass: {v} gives the text {月} and does not go on to 12, while {{月}}
    // gives {12} because only the inner braces form a known name. Unknown names stay as written.
    // In AppleScript a value outside a string gets its own quotes, one inside a string does not,
    // and one in a comment goes in as it is.
    const Case cases[] = {
        {"{月}月分 {知らない} {a,b}", Quoting::none, "12月分 {知らない} {a,b}"},
        {"{日時} {a b} {a:b}", Quoting::none, "{日時} {a b} {a:b}"},
        {"{日時ja:EEEE}", Quoting::none, "月曜日"},
        {"{v}", Quoting::none, "{月}"},
        {"{クリップボード}/{クリップボード} {Mac}", Quoting::none, "clip/clip TEST-MAC"},
        {"return {名前}", Quoting::appleScript, "return \"a'b; echo x\""},
        {"return \"<{名前}>\"", Quoting::appleScript, "return \"<a'b; echo x>\""},
        {"-- {名前}", Quoting::appleScript, "-- a'b; echo x"},
        {"{{月}}", Quoting::none, "{12}"},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroVars::expand(c.text, vars, c.quoting, around()), c.out) << c.text;

    // In a shell command a value is never text: a reference to the variable that holds it.
    EXPECT_EQ(MacroVars::shellCommand("{日時:yyyy-MM-dd}", vars, around()).text, "2026-01-05");
    // The value travels in the environment and the command holds only a quoted reference to it. A
    // shell does not parse the result of an expansion as commands again, so the "; echo x" in the
    // value stays text.
    const MacroVars::ShellCommand echo = MacroVars::shellCommand("echo {名前}", vars, around());
    EXPECT_EQ(echo.text, "echo \"$VARNOK_VALUE_1\"");
    EXPECT_EQ(echo.environment, (std::map<std::string, std::string>{{"VARNOK_VALUE_1", "a'b; echo x"}}));
    // A name with no value stays in the command as written and takes up no environment variable.
    const MacroVars::ShellCommand unknown = MacroVars::shellCommand("printf %s {値}", vars, around());
    EXPECT_EQ(unknown.text, "printf %s {値}");
    EXPECT_TRUE(unknown.environment.empty());

    EXPECT_EQ(MacroVars::asQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(MacroVars::asQuote(""), "\"\"");
    // An empty value still needs its pair of quotes: without them the shell would see no argument
    // at all.
    EXPECT_EQ(MacroVars::quote(""), "''");
    // The counter makes each read of the clipboard visible: two placeholders give "1" and then
    // "2", so the function is called once per placeholder and its result is not kept.
    int reads = 0;
    MacroVars::Surroundings counted = around();
    counted.clipboard = [&reads] { return std::to_string(++reads); };
    EXPECT_EQ(MacroVars::expand("{クリップボード}{クリップボード}", {}, counted), "12");
    // A variable of the macro wins over the built-in placeholder of the same name, so the machine
    // name is not used here.
    EXPECT_EQ(MacroVars::expand("{Mac}", {{"Mac", "mine"}}, counted), "mine");
}

// An empty search text leaves the input alone, as there is nothing to find. An unknown operation
// falls back to trimming both ends and keeps the line feed between a and b. A text that starts
// with a line feed has an empty first line, and upper case may lengthen a text, as ß becomes SS.
TEST(MacroExpand, TextEdits) {
    EXPECT_EQ(MacroVars::edit("a b a", "replace", "", "x"), "a b a");
    EXPECT_EQ(MacroVars::edit("a b a", "replace", "a", "x"), "x b x");
    EXPECT_EQ(MacroVars::edit("  a\nb \n", "nonsense", "", ""), "a\nb");
    EXPECT_EQ(MacroVars::edit("one\ntwo", "firstLine", "", ""), "one");
    EXPECT_EQ(MacroVars::edit("\ntwo", "firstLine", "", ""), "");
    EXPECT_EQ(MacroVars::edit("straße", "upper", "", ""), "STRASSE");
}

// A shell that is not installed is left out instead of failing, so the loops over this list cover
// only what the machine has. The pointers are to string literals and stay valid after the return.
std::vector<const char*> shells() {
    std::vector<const char*> out;
    for (const char* shell : {"/bin/sh", "/bin/zsh"})
        if (fs::exists(shell)) out.push_back(shell);
    return out;
}

// Each hostile value is printed, never run, in every place a placeholder can stand.
TEST(MacroExpand, ValuesReachTheShellAsDataWhereverThePlaceholderStands) {
    // The values try to create a file named RAN by a relative path. The commands run in this
    // folder, so the file turning up here means that part of a value was executed.
    TempFolder folder("macro-shell");
    // Each value aims at a different way out of its place: substitution, backquotes, closing
    // either kind of quote, a line feed that ends a command or comment, an array subscript that is
    // evaluated, and a line equal to the END of the here-documents below.
    const std::string hostile[] = {
        "a$(touch RAN)b", "x`touch RAN`y", "q'\"; touch RAN; echo \"'", "one\ntwo \\ $HOME", "${HOME}'$'\\n",
        "(touch RAN)", "\"; touch RAN; \"", "x\ntouch RAN", "a[$(touch RAN)]", "x; touch RAN #", "END\ntouch RAN",
    };
    struct Where {
        const char* name;
        const char* command;
        const char* before;
        const char* after;
        bool posix;   // dash reads it too
    };
    // The expected output is before + value + after, so the text around the placeholder must
    // survive too. Here-documents and here-strings end their output with a line feed, hence ">\n",
    // and in the <<- form the leading tab is stripped by the shell, so before is "<" without a
    // tab.
    const Where places[] = {
        {"word", "printf %s {v}", "", "", true},
        {"double quotes", "printf %s \"<{v}>\"", "<", ">", true},
        {"single quotes", "printf %s '<{v}>'", "<", ">", true},
        {"dollar quotes", "printf %s $'<{v}>'", "<", ">", false},
        {"substitution in quotes", "printf %s \"<$(printf %s {v})>\"", "<", ">", true},
        {"backquotes in quotes", "printf %s \"<`printf %s {v}`>\"", "<", ">", true},
        {"here-document", "cat <<END\n<{v}>\nEND", "<", ">\n", true},
        {"tab here-document", "cat <<-END\n\t<{v}>\n\tEND", "<", ">\n", true},
        {"here-string", "cat <<< \"<{v}>\"", "<", ">\n", false},
        {"here-string, a word", "cat <<< {v}", "", "\n", false},
        {"case pattern in a substitution", "printf %s \"<$(case a in a) printf %s {v};; esac)>\"", "<", ">", true},
        {"case pattern in parentheses", "case a in (a) printf %s {v};; esac", "", "", true},
        {"after a quoted case", "case \"a)\" in a\\)) :;; esac; printf %s '<'{v}'>'", "<", ">", true},
        {"assignment", "x={v}; printf %s \"$x\"", "", "", true},
        {"comment", "printf %s ok # {v}", "ok", "", true},
    };
    for (const char* shell : shells()) {
        // /bin/sh is held to the POSIX forms whatever shell is behind it, so $'...' and <<< are
        // tried only in zsh.
        const bool posixOnly = std::string(shell) == "/bin/sh";
        for (const Where& w : places) {
            if (posixOnly && !w.posix) continue;
            for (const std::string& value : hostile) {
                SCOPED_TRACE(std::string(shell) + " / " + w.name + " / " + value);
                const auto command = MacroVars::shellCommand(w.command, {{"v", value}}, around());
                const ShellRan r = runInShell(shell, command, folder.path());
                EXPECT_EQ(r.status, 0) << command.text;
                // In a comment the value is not printed, so "ok" is all that may appear. The
                // values with a line feed matter most there: pasted in as they are, they would end
                // the comment and start a new command.
                const std::string expected = std::string(w.name) == "comment" ? "ok" : w.before + value + w.after;
                EXPECT_EQ(r.out, expected) << command.text;
                EXPECT_FALSE(fs::exists(folder / "RAN")) << command.text;
                // Clears the file after a failed check so that one value that ran does not make
                // all the following ones fail as well.
                fs::remove(folder / "RAN");
            }
        }
    }
}

// Where the quoting cannot be told for certain, and in arithmetic for anything but a number, the step
// fails and names the placeholder; what the shell reads as a number gets its digits.
TEST(MacroExpand, WhereTheScanCannotTellTheStepFailsNamingThePlaceholder) {
    const std::string unsure = "シェルのコマンドの {v} は、値がどう読まれるかを確かめられない所にあるので、動かしませんでした";
    const std::string notNumber = "シェルの計算の中の {v} には、数だけを入れられます";
    // A case has either a failure message or a resulting text. The text defaults to empty because
    // it is not looked at when the step is refused.
    struct Case {
        const char* command;
        std::string value;
        std::string failure;   // empty: expands
        const char* text = "";
    };
    // A refusal is for the place, not the value: "${v}" is refused even for a plain x. Numbers are
    // written as digits in arithmetic: 007 becomes 7, so no leading zero can make it octal, and -5
    // becomes (-5), so its sign cannot join an operator before it. Inside single quotes the quote
    // is closed, the reference added and the quote opened again. The NUL case gives its length,
    // since the literal would otherwise end at the NUL.
    const Case cases[] = {
        {"printf %s \"${v}\"", "(touch RAN)", unsure},
        {"printf %s ${v}", "x", unsure},
        {"cat <<END\n${v}\nEND", "(touch RAN)", unsure},
        {"printf %s \\{v}", "x; touch RAN #", unsure},
        {"printf %s \"\\{v}\"", "x", unsure},
        {"printf %s \\{v} {v}", "x", unsure},
        {"printf %s \"${x:-{v}}\"", "x", unsure},
        {"print -l *(e:{v}:)", "x", unsure},
        {"cat <<{v}\nx\n{v}", "x", unsure},
        {"printf %s \"{v}", "x", unsure},
        {"printf %s '{v}", "x", unsure},
        {"{v} -n", "printf", "", "\"$VARNOK_VALUE_1\" -n"},
        {"echo $(( 1 + {v} ))", "a[$(touch RAN)]", notNumber},
        {"(( {v} > 3 ))", "$(touch RAN)", notNumber},
        {"echo $(( 1 + \"{v}\" ))", "1x", notNumber},
        {"a[{v}]=1", "$(touch RAN)", notNumber},
        {"[[ {v} -eq 3 ]]", "a[$(touch RAN)]", notNumber},
        {"echo $[ {v} ]", "x", notNumber},
        {"echo $(( 1 + {v} ))", "42", "", "echo $(( 1 + 42 ))"},
        {"echo $(( 1 + {v} ))", "007", "", "echo $(( 1 + 7 ))"},
        {"echo $(( 1 - {v} ))", "-5", "", "echo $(( 1 - (-5) ))"},
        {"[[ {v} == x ]]", "a[$(touch RAN)]", "", "[[ \"$VARNOK_VALUE_1\" == x ]]"},
        {"printf %s '${v}'", "x", "", "printf %s '$'\"$VARNOK_VALUE_1\"''"},
        {"printf %s \\${v}", "x", "", "printf %s \\$\"$VARNOK_VALUE_1\""},
        {"cat <<'END'\n${v}\nEND", "$(touch RAN)", "", "cat <<'END'\n$$(touch RAN)\nEND"},
        {"printf %s {v}", std::string("a\0b", 3), "{v} の値に NUL 文字があるので、シェルに渡せません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Both ways out are checked: a command that comes back must belong to a case without a
        // message, and an exception must carry exactly the message of the case, so an unexpected
        // refusal fails against the empty string.
        try {
            const auto command = MacroVars::shellCommand(c.command, {{"v", c.value}}, around());
            EXPECT_EQ(c.failure, "") << command.text;
            EXPECT_EQ(command.text, c.text);
        } catch (const MacroStepError& e) {
            EXPECT_EQ(e.text(), c.failure);
        }
    }
    // The AppleScript form keeps each place its own after a placeholder it steps over.
    EXPECT_THROW(MacroVars::expand("display dialog \"\\{v}\" & \"{v}\"", {{"v", "\" & (do shell script \"x\") & \""}},
                                   Quoting::appleScript, around()),
                 MacroStepError);
    // One value, a single double quote, in two places: inside the string it is only escaped, to
    // \", while outside it becomes a whole string literal, "\"". Each place is judged by itself.
    EXPECT_EQ(MacroVars::expand("return \"{v}\" & {v}", {{"v", "\""}}, Quoting::appleScript, around()),
              "return \"\\\"\" & \"\\\"\"");
}

TEST(MacroExpand, AValueHoldingItsHereDocumentsEndLineFailsTheStep) {
    // Literal text in a quoted here-document: a value holding the end line would end it.
    try {
        // The second line of the value is exactly END. In a document with a quoted end word the
        // shell expands nothing, so a reference would be printed as written and the value has to
        // go in literally, where that line would close the document and leave touch RAN as a
        // command.
        MacroVars::shellCommand("cat <<'END'\n{v}\nEND", {{"v", "x\nEND\ntouch RAN"}}, around());
        FAIL() << "expanded";
    } catch (const MacroStepError& e) {
        EXPECT_EQ(e.text(), "値に、ヒアドキュメントの終わりの行（END）があります");
    }
    // With <<- the shell strips leading tabs before it compares a line with the end word, so a tab
    // followed by END counts as the end line too.
    EXPECT_THROW(MacroVars::shellCommand("cat <<-\"END\"\n\t{v}\nEND", {{"v", "\tEND"}}, around()), MacroStepError);
    // Only a whole line equal to the end word closes the document; ENDING merely starts with it
    // and must pass.
    EXPECT_NO_THROW(MacroVars::shellCommand("cat <<'END'\n{v}\nEND", {{"v", "ENDING"}}, around()));
    // Unquoted, the document holds only a reference: the value cannot end it.
    const auto command = MacroVars::shellCommand("cat <<END\n{v}\nEND", {{"v", "x\nEND\ntouch RAN"}}, around());
    // The reference has braces but no double quotes here, because quotes inside a here-document
    // are ordinary characters and would be printed with the value.
    EXPECT_EQ(command.text, "cat <<END\n${VARNOK_VALUE_1}\nEND");
}

// Scripts generated from every context above, nested in one another, with generated hostile values,
// through every shell here: nothing a value holds ever runs, and each value is printed exactly
// unless the step refused it with its message.
TEST(MacroExpand, GeneratedNestedScriptsPrintEveryValueExactly) {
    TempFolder folder("macro-shell-generated");
    // A fixed seed repeats the same scripts and values on a machine with the same shells, so a
    // failure can be run again. The remainder in pick is used on the raw generator output, which
    // the standard fixes, unlike that of its distributions. pick needs n above 0.
    std::mt19937 rng(20260105);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Besides commands to run, the pieces hold characters that a wrong quoting would alter or
    // drop, such as backslashes, globs, tabs and a tilde. "E" and "\nE\n" are there to meet the
    // end word of the generated here-documents.
    const std::vector<std::string> pieces{
        "$(touch MARK)", "`touch MARK`", "\"; touch MARK; \"", "'; touch MARK; '", "\ntouch MARK\n", "a[$(touch MARK)]",
        "${HOME}", "$HOME", "\\", "\\\\", "'", "\"", "$'\\x41'", "E", "\nE\n", "*", "?", "~", " ", "\t", "#", ")", ";;",
        "esac", "日本語", "%s", "-n", "$((1+1))", "!", "&", "|", "<", ">", "{v}", "}", "{", "\n", "$", "`", "x",
    };
    // Joins one to five pieces, so a value is never empty, and pieces can combine into openings
    // that none of them has alone.
    auto value = [&] {
        std::string v;
        for (std::size_t n = 1 + pick(5); n > 0; --n) v += pieces[pick(pieces.size())];
        return v;
    };
    // A command that prints "<" + the value + ">", the placeholder standing in one context.
    struct Printer {
        const char* text;
        bool posix;
        bool newline;   // prints a line feed after
    };
    const Printer printers[] = {
        {"printf %s '<'{v}'>'", true, false},
        {"printf %s \"<{v}>\"", true, false},
        {"printf %s '<{v}>'", true, false},
        {"printf %s $'<{v}>'", false, false},
        {"cat <<E\n<{v}>\nE", true, true},
        {"cat <<'E'\n<{v}>\nE", true, true},
        {"cat <<< \"<{v}>\"", false, true},
        {"x=\"<{v}>\"; printf %s \"$x\"", true, false},
    };
    // Wrappers that print what the command inside prints (line feeds at the end aside).
    // Each goes on on a line of its own after the command, where a here-document's end line ends.
    const std::vector<std::pair<std::string, std::string>> wrappers{
        {"printf %s \"$( ", "\n)\""}, {"printf %s \"`", "\n`\""}, {"( ", "\n)"}, {"{ ", "\n}"},
        {"if true; then ", "\nfi"}, {"case a in a) ", "\n;; esac"}, {"case a in (a) ", "\n;; esac"},
        {"f() { ", "\n}; f"}, {"for i in 1; do ", "\ndone"}, {"y=$( ", "\n); printf %s \"$y\""},
        {"printf %s \"$(case b in b) ", "\n;; esac)\""}, {"[[ x == x ]] && { ", "\n}"},
    };
    // Wrappers with this text are kept from /bin/sh, as [[ is not part of the POSIX shell
    // language.
    const std::string zshOnly = "[[";
    // Here-documents and here-strings add a line feed at the end, and a command substitution
    // around them takes it away again, so line feeds at the end depend on the nesting. Those
    // inside the value are still compared, since the ">" comes after them.
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    };
    int ran = 0, refused = 0;
    for (const char* shell : shells()) {
        const bool posixOnly = std::string(shell) == "/bin/sh";
        for (int round = 0; round < 200; ++round) {
            const Printer& p = printers[pick(std::size(printers))];
            if (posixOnly && !p.posix) continue;
            std::string script = p.text;
            // Wraps from the inside out, zero to three times; the last wrapper chosen is the
            // outermost. A wrapper that is skipped still uses up its turn, so the script may be
            // nested less deeply than drawn.
            for (std::size_t depth = pick(4); depth > 0; --depth) {
                const auto& w = wrappers[pick(wrappers.size())];
                // Backquotes inside backquotes need escapes that no one writes: not generated.
                if (w.first.find('`') != std::string::npos && script.find('`') != std::string::npos) continue;
                if (posixOnly && w.first.find(zshOnly) != std::string::npos) continue;
                script = w.first + script + w.second;
            }
            const std::string v = value();
            SCOPED_TRACE(std::string(shell) + "\n" + script + "\nvalue: " + v);
            // Declared outside the try so that the command can be run after it: only the expansion
            // may throw here, and an exception from running the script is not taken for a refusal.
            MacroVars::ShellCommand command;
            try {
                command = MacroVars::shellCommand(script, {{"v", v}}, around());
            } catch (const MacroStepError& e) {
                // A quoted here-document refuses a value holding its end line; a here-document
                // inside backquotes is read differently by each shell.
                const bool backquoted = script.find('`') != std::string::npos && script.find("<<") != std::string::npos;
                // Outside backquotes a single reason for refusing is accepted. For example, the
                // value "\nE\n" in the quoted here-document gives the lines "<", "E" and ">", and
                // the middle one would end it. The value "E" alone gives "<E>" and must pass.
                if (!backquoted) {
                    EXPECT_EQ(e.text(), "値に、ヒアドキュメントの終わりの行（E）があります");
                }
                ++refused;
                continue;
            }
            const ShellRan r = runInShell(shell, command, folder.path());
            ++ran;
            EXPECT_EQ(r.status, 0) << command.text;
            EXPECT_EQ(trimmed(r.out), trimmed("<" + v + ">")) << command.text;
            EXPECT_FALSE(fs::exists(folder / "MARK")) << command.text;
            fs::remove(folder / "MARK");
        }
    }
    // Refusing is allowed but must stay rare, or the test could pass without running much: there
    // have to be more than ten runs for each refusal. With no shell found both counts are 0 and
    // the check fails.
    EXPECT_GT(ran, 10 * refused);

    // Arithmetic, nested likewise: a number prints as its digits, anything else is refused.
    const Printer sums[] = {
        {"printf %s \"<$(( {v} ))>\"", true, false},
        {"printf %s '<'$(( {v} + 0 ))'>'", true, false},
        {"(( x = {v} )); printf %s \"<$x>\"", false, false},
    };
    for (const char* shell : shells()) {
        const bool posixOnly = std::string(shell) == "/bin/sh";
        for (int round = 0; round < 60; ++round) {
            const Printer& p = sums[pick(std::size(sums))];
            if (posixOnly && !p.posix) continue;
            std::string script = p.text;
            for (std::size_t depth = pick(3); depth > 0; --depth) {
                const auto& w = wrappers[pick(wrappers.size())];
                if (posixOnly && w.first.find(zshOnly) != std::string::npos) continue;
                script = w.first + script + w.second;
            }
            // Pairs of the value given and the digits the shell must print for it.
            const std::pair<std::string, std::string> numbers[] = {{"42", "42"}, {"007", "7"}, {"-5", "-5"}, {"0", "0"}};
            const bool number = pick(2) == 0;
            // About half the rounds take a number. The others take a generated value, which can
            // never be a number by chance, as no piece consists of digits alone; their expected
            // digits stay empty because they must not get as far as running.
            const auto [v, digits] = number ? numbers[pick(std::size(numbers))] : std::pair{value(), std::string()};
            SCOPED_TRACE(std::string(shell) + "\n" + script + "\nvalue: " + v);
            MacroVars::ShellCommand command;
            try {
                command = MacroVars::shellCommand(script, {{"v", v}}, around());
            } catch (const MacroStepError& e) {
                // Together with the check after the try this pins both directions: a refused value
                // must not be a number, and one that is let through must be. The message is the
                // same at every depth of nesting.
                EXPECT_FALSE(number);
                EXPECT_EQ(e.text(), "シェルの計算の中の {v} には、数だけを入れられます");
                continue;
            }
            EXPECT_TRUE(number);
            const ShellRan r = runInShell(shell, command, folder.path());
            EXPECT_EQ(trimmed(r.out), "<" + digits + ">") << command.text;
            EXPECT_FALSE(fs::exists(folder / "MARK")) << command.text;
        }
    }
}

// The spaces around the path go and ~ becomes the given home, while the space inside the value "b
// c" stays and gets no quotes, as this is a path and not a shell command. The palette's expand
// drops the leading tab but keeps the line feed, and a ~ followed by a line feed is not replaced
// by the home.
TEST(MacroFilePaths, ResolveExpandsTrimsAndTakesTheHome) {
    EXPECT_EQ(MacroFiles::resolve("  ~/a/{名前} ", {{"名前", "b c"}}, around(), "/home/u"), "/home/u/a/b c");
    EXPECT_EQ(PaletteRunner::expand("\t~\n", "/h"), "~\n");
}

} // namespace
} // namespace varnok::testing
