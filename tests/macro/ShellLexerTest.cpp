// The shell lexer on its own: where each placeholder of a command stands, from the quoting its
// callers rely on (words, the three quotes, substitutions, here-documents, arithmetic, comments) to
// what it must not claim to know (after a backslash, inside "${…}", an unfinished construct).

#include "macro/ShellLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok::testing {
namespace {

using ShellLexer::Place;
using ShellLexer::Span;
using ShellLexer::Where;

// The spans of every "{v}" in text, each placed.
std::vector<Span> spansOf(const std::string& text) {
    std::vector<Span> out;
    for (std::size_t at = 0; (at = text.find("{v}", at)) != std::string::npos; at += 3) out.push_back({at, at + 3});
    return out;
}

const char* nameOf(Where w) {
    switch (w) {
    case Where::unsure: return "unsure";
    case Where::word: return "word";
    case Where::doubleQuoted: return "doubleQuoted";
    case Where::singleQuoted: return "singleQuoted";
    case Where::dollarQuoted: return "dollarQuoted";
    case Where::comment: return "comment";
    case Where::heredoc: return "heredoc";
    case Where::quotedHeredoc: return "quotedHeredoc";
    case Where::arithmetic: return "arithmetic";
    }
    return "?";
}

TEST(ShellLexer, EachPlaceholderStandsWhereTheShellWouldReadIt) {
    struct Case {
        const char* command;
        std::vector<Where> where;   // one per "{v}", in order
    };
    const Case cases[] = {
        {"printf %s {v}", {Where::word}},
        {"{v} -n", {Where::word}},
        {"x={v}; printf %s \"$x\"", {Where::word}},
        {"printf %s \"<{v}>\"", {Where::doubleQuoted}},
        {"printf %s '<{v}>'", {Where::singleQuoted}},
        {"printf %s $'<{v}>'", {Where::dollarQuoted}},
        {"printf %s '${v}'", {Where::singleQuoted}},
        {"printf %s \"<$(printf %s {v})>\"", {Where::word}},
        {"printf %s \"<`printf %s {v}`>\"", {Where::word}},
        {"cat <<END\n<{v}>\nEND", {Where::heredoc}},
        {"cat <<'END'\n{v}\nEND", {Where::quotedHeredoc}},
        {"cat <<< \"<{v}>\"", {Where::doubleQuoted}},
        {"printf %s ok # {v}", {Where::comment}},
        {"echo $(( 1 + {v} ))", {Where::arithmetic}},
        {"(( {v} > 3 ))", {Where::arithmetic}},
        {"echo $[ {v} ]", {Where::arithmetic}},
        {"a[{v}]=1", {Where::arithmetic}},
        {"case a in (a) printf %s {v};; esac", {Where::word}},
        {"printf %s {v} '{v}' \"{v}\"", {Where::word, Where::singleQuoted, Where::doubleQuoted}},
        // Escapes: a backslash before the placeholder leaves it unsure, one before a quote keeps the
        // quote from opening.
        {"printf %s \\{v}", {Where::unsure}},
        {"printf %s \"\\{v}\"", {Where::unsure}},
        {"printf %s \\'{v}", {Where::word}},
        {"printf %s \"\\\"{v}\"", {Where::doubleQuoted}},
        {"printf %s \\{v} {v}", {Where::unsure, Where::word}},
        // Inside "${…}", after a bare "$" or in a zsh glob qualifier nothing is certain.
        {"printf %s \"${v}\"", {Where::unsure}},
        {"printf %s \"${x:-{v}}\"", {Where::unsure}},
        {"printf %s ${v}", {Where::unsure}},
        {"print -l *(e:{v}:)", {Where::unsure}},
        // Unterminated: the shell refuses the rest, so nothing is placed but a comment.
        {"printf %s \"{v}", {Where::unsure}},
        {"printf %s '{v}", {Where::unsure}},
        {"printf %s $({v}", {Where::unsure}},
        {"cat <<END\n{v}", {Where::unsure}},
        {"printf %s {v} \"open", {Where::unsure}},
        {"# {v}\nprintf %s \"open", {Where::comment}},
    };
    for (const Case& c : cases) {
        const std::vector<Place> places = ShellLexer::places(c.command, spansOf(c.command));
        ASSERT_EQ(places.size(), c.where.size()) << c.command;
        for (std::size_t k = 0; k < places.size(); ++k)
            EXPECT_STREQ(nameOf(places[k].where), nameOf(c.where[k])) << c.command << " #" << k;
    }
}

TEST(ShellLexer, AHereDocumentGivesItsEndLineAndWhetherTabsGo) {
    const std::string plain = "cat <<END\n{v}\nEND";
    EXPECT_EQ(ShellLexer::places(plain, spansOf(plain)), (std::vector<Place>{{Where::heredoc, "END", false}}));
    const std::string tabs = "cat <<-\"STOP\"\n\t{v}\n\tSTOP";
    EXPECT_EQ(ShellLexer::places(tabs, spansOf(tabs)), (std::vector<Place>{{Where::quotedHeredoc, "STOP", true}}));
}

// Nothing to place: the empty command, a command without placeholders, and a placeholder without a
// value, which is read as the text it is and stays unsure.
TEST(ShellLexer, EmptyTextsAndUnplacedSpans) {
    EXPECT_TRUE(ShellLexer::places("", {}).empty());
    EXPECT_TRUE(ShellLexer::places("printf '%s' \"a b\"", {}).empty());
    const std::string text = "printf %s {x} {v}";
    const std::vector<Place> places = ShellLexer::places(text, {{10, 13, false}, {14, 17, true}});
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].where, Where::unsure);
    EXPECT_EQ(places[1].where, Where::word);
    // An unplaced span is plain text to the scan: its quote still opens.
    const std::string quoted = "printf %s {'} {v}'";
    EXPECT_EQ(ShellLexer::places(quoted, {{10, 13, false}, {14, 17, true}})[1].where, Where::singleQuoted);
}

} // namespace
} // namespace varnok::testing
