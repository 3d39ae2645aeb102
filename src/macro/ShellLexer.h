#pragma once
// Where a placeholder stands in a shell command: the command followed through the shell's quoting
// as the shell's own lexer would (words, the three quotes, comments, here-documents, arithmetic,
// command substitution), so that a value put there can be quoted for what the shell will read.

#include <cstddef>
#include <string>
#include <vector>

namespace varnok::ShellLexer {

// How the shell would read a value put where its placeholder stands. unsure: the scan cannot tell
// for certain (after a backslash or a bare "$", inside "${…}", a zsh glob group or what the scan
// lost track of), and the step fails rather than guess.
enum class Where { unsure, word, doubleQuoted, singleQuoted, dollarQuoted, comment, heredoc, quotedHeredoc, arithmetic };

struct Place {
    Where where = Where::unsure;
    // Inside a here-document: the line that ends it, and whether its lines lose their leading tabs.
    std::string heredocEnd;
    bool stripTabs = false;

    bool operator==(const Place&) const = default;
};

// A placeholder in the text: [begin, end) in bytes, in order and not overlapping. One not placed
// (it has no value) is read over as the text it is, and its place stays unsure.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool placed = true;
};

// One place per span, by its index. An unfinished construct (an open quote, substitution or
// here-document) leaves every place unsure but a comment's: the shell refuses the rest.
std::vector<Place> places(const std::string& text, const std::vector<Span>& spans);

} // namespace varnok::ShellLexer
