/*
 * Finds out, for each placeholder in a shell command, what kind of text surrounds it: a plain
 * word, a form of quoting, a here-document, arithmetic or a comment. A scan walks the command once
 * from left to right and keeps a stack of open constructs, whose innermost frame decides how the
 * next character is read. When a placeholder starts at the current index, its place is worked out
 * from the whole stack. Where shells differ or the walk cannot follow, flags turn the answer into
 * unsure instead of a guess. The result lines up by index with the spans given.
 */
#include "macro/ShellLexer.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace varnok::ShellLexer {

namespace {

// Follows the shell's quoting through the command, as the shell's own lexer would, and records for
// each placeholder with a value where it stands. What it does not reach stays unsure.
class ShellScan {
public:
    // Only spans marked as placed are indexed, by where they begin; the others keep a default
    // Place. Of two spans with the same beginning the first is kept. The text is held by
    // reference, so it has to outlive the scan.
    ShellScan(const std::string& t, const std::vector<Span>& m) : places(m.size()), text(t) {
        for (std::size_t k = 0; k < m.size(); ++k)
            if (m[k].placed) starts.emplace(m[k].begin, std::pair{k, m[k].end});
    }

    void run() {
        std::size_t i = 0;
        while (i < text.size()) i = step(i);
        // The last word has no separator after it, so it is ended here. For a command that stops
        // right at "]]", this is what settles the placeholders inside the double brackets.
        if (commandFrame(frames.back().kind)) endWord(frames.back());
        // An unfinished construct: the shell refuses the rest, and nothing in it is placed for certain.
        if (frames.size() > 1 || !heredocs.empty() || unfinished)
            for (std::size_t k : placedInOrder)
                if (places[k].where != Where::comment) places[k].where = Where::unsure;
    }

    std::vector<Place> places;

private:
    // top is the bottom of the stack; subst covers $(…) as well as <(…) and >(…). top, subst and
    // backquote hold commands made of words, while the others follow rules of their own.
    enum class F { top, subst, backquote, dquote, param, arith, arithBracket };
    struct Frame {
        explicit Frame(F k, int d = 0) : kind(k), depth(d) {}
        F kind;
        int depth;              // parens of a command, braces of ${…}, brackets of $[…], parens of arithmetic
        int cases = 0;          // open case … esac
        bool cmdPos = true;     // the next word stands where a command name stands
        std::string word;       // the current word's characters while it is plain
        // Turns false once the word has a quote, an escape, an expansion or a placeholder in it.
        // Such a word is no keyword to the shell: "if" in quotes is an ordinary command name.
        bool plain = true;
        bool inWord = false;
        int bracket = 0;        // an unquoted [ inside the word: a subscript or a glob class
        int globGroup = 0;      // an unquoted ( inside the word: a zsh glob group or qualifier
        bool dbracket = false;  // inside [[ … ]]
        // Set by a numeric comparison such as -eq, which makes both of its sides arithmetic.
        bool dbracketArith = false;
        // Placeholders recorded as words since the "[[", kept because a later -eq changes what
        // they are.
        std::vector<std::size_t> dbracketPlaces;
    };
    // A here-document whose << has been read but whose body has not begun. quoted says that some
    // part of the end word was quoted, in which case the shell expands nothing in the body.
    struct Pending {
        std::string end;
        bool quoted;
        bool stripTabs;
    };

    const std::string& text;
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> starts;   // begin → (match, end)
    // The top frame is never popped, so frames.back() is valid throughout the scan.
    std::vector<Frame> frames{Frame{F::top}};
    std::vector<Pending> heredocs;
    std::vector<std::size_t> placedInOrder;
    std::size_t bareDollar = std::string::npos;   // where a "$" stood that began nothing
    // Never cleared: placeholders met from then on are unsure, while earlier ones keep their
    // place. unfinished acts at the end of the run instead, and on earlier ones too.
    bool lost = false;
    bool unfinished = false;

    static bool commandFrame(F f) { return f == F::top || f == F::subst || f == F::backquote; }
    // Past the end this gives a zero character, so looking one or two characters ahead needs no
    // bounds test.
    char at(std::size_t i) const { return i < text.size() ? text[i] : '\0'; }
    bool inside(F kind) const {
        return std::any_of(frames.begin(), frames.end(), [kind](const Frame& f) { return f.kind == kind; });
    }

    // What a placeholder of the kind base is, with every frame around it taken into account.
    Where context(Where base) const {
        // The order matters: lost, ${…} and a glob group win over arithmetic, and arithmetic wins
        // over the quoting nearest to the placeholder. In $(( "X" )) with X the placeholder, the
        // base is doubleQuoted but the frame below is arith, so the answer is arithmetic.
        if (lost || inside(F::param)) return Where::unsure;
        bool arithmetic = base == Where::arithmetic;
        for (const Frame& f : frames) {
            if (f.globGroup > 0) return Where::unsure;
            arithmetic = arithmetic || f.kind == F::arith || f.kind == F::arithBracket || f.bracket > 0;
        }
        return arithmetic ? Where::arithmetic : base;
    }

    // A placeholder starting at i: recorded, and the index past it returned; else i.
    std::size_t place(std::size_t i, Where base, const Pending* heredoc = nullptr) {
        // Callers compare the result with i: the same index means that nothing starts here and the
        // character is theirs to read.
        const auto it = starts.find(i);
        if (it == starts.end()) return i;
        const auto [k, end] = it->second;
        Place& p = places[k];
        p.where = context(base);
        // After a bare "$" the shell would read "$" and the reference as one expansion.
        if (bareDollar != std::string::npos && bareDollar + 1 == i && base != Where::singleQuoted && base != Where::quotedHeredoc && base != Where::comment)
            p.where = Where::unsure;
        // The end word goes with the place because a line of the value equal to it would close the
        // body early.
        if (heredoc) {
            p.heredocEnd = heredoc->end;
            p.stripTabs = heredoc->stripTabs;
        }
        Frame& f = frames.back();
        // The placeholder counts as part of the current word and makes it not plain, so text
        // joined to it is not taken for a keyword.
        if (commandFrame(f.kind)) {
            f.inWord = true;
            f.plain = false;
            if (f.dbracket && p.where == Where::word) f.dbracketPlaces.push_back(k);
        }
        placedInOrder.push_back(k);
        return end;
    }

    static bool blank(char c) { return c == ' ' || c == '\t'; }
    // A shell variable name: ASCII letters, digits and underscores, with no digit in front.
    static bool isName(std::string_view w) {
        if (w.empty() || (w.front() >= '0' && w.front() <= '9')) return false;
        return std::all_of(w.begin(), w.end(), [](char c) {
            return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    }
    static bool operatorChar(char c) { return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')'; }

    // Called at each thing that ends a word. Repeated calls do no harm: with no word begun it
    // returns at once and leaves cmdPos alone, so blanks before a command name do not lose its
    // position.
    void endWord(Frame& f) {
        if (!f.inWord) return;
        // A word that is not plain is compared as an empty text and so matches none of the
        // keywords below.
        const std::string w = f.plain ? f.word : std::string();
        const bool wasCmd = f.cmdPos;
        f.word.clear();
        f.plain = true;
        f.inWord = false;
        f.bracket = 0;
        f.globGroup = 0;
        f.cmdPos = false;
        // Inside [[ … ]] words are operands, not commands. With X as the placeholder in [[ X -eq 3
        // ]], X is first recorded as a word, -eq sets the flag, and "]]" then turns X into
        // arithmetic; waiting for the end covers the left side as well as the right.
        if (f.dbracket) {
            if (w == "]]") {
                if (f.dbracketArith)
                    for (std::size_t k : f.dbracketPlaces) places[k].where = Where::arithmetic;
                f.dbracket = f.dbracketArith = false;
                f.dbracketPlaces.clear();
            } else if (w == "-eq" || w == "-ne" || w == "-lt" || w == "-le" || w == "-gt" || w == "-ge") {
                f.dbracketArith = true;
            }
            return;
        }
        // Keywords count only where a command name can stand: "if" opens a condition in "if true"
        // but is an argument in "echo if". After words such as then or do another command follows,
        // so cmdPos is set again.
        if (wasCmd) {
            if (w == "case") ++f.cases;
            else if (w == "esac" && f.cases > 0) --f.cases;
            else if (w == "[[") f.dbracket = true;
            else if (w == "if" || w == "then" || w == "else" || w == "elif" || w == "do" || w == "while" || w == "until" ||
                     w == "!" || w == "{" || w == "}" || w == "time" || w == "fi" || w == "done")
                f.cmdPos = true;
        }
        // The patterns of a case, and so its "esac", follow its "in".
        if (w == "in" && f.cases > 0) f.cmdPos = true;
    }

    void push(F kind, int depth = 0) {
        // The construct belongs to the outer word, which goes on after the construct closes.
        if (commandFrame(frames.back().kind)) {
            frames.back().inWord = true;
            frames.back().plain = false;
        }
        frames.push_back(Frame{kind, depth});
    }

    // "$" at i in a frame where it expands: the construct it begins, and the index past its opening.
    std::size_t dollar(std::size_t i) {
        const char n = at(i + 1);
        // Has to be tested before the single "(", or $((1+2)) would be taken for a command
        // substitution holding a subshell.
        if (n == '(' && at(i + 2) == '(') {
            push(F::arith);
            return i + 3;
        }
        if (n == '(') {
            push(F::subst);
            return i + 2;
        }
        if (n == '{') {
            push(F::param);
            return i + 2;
        }
        if (n == '[') {
            push(F::arithBracket);
            return i + 2;
        }
        // $HOME and $1 end up here too. The position matters only to a placeholder at the very
        // next index, so an older one has no effect and need not be reset.
        bareDollar = i;
        if (commandFrame(frames.back().kind)) {
            frames.back().inWord = true;
            frames.back().plain = false;
        }
        return i + 1;
    }

    // '…' from i, its placeholders as base; the index past the closing quote.
    std::size_t singleQuote(std::size_t i, Where base) {
        // A backslash means nothing between single quotes, so the next quote ends them whatever
        // stands before it.
        std::size_t j = i + 1;
        const bool inBackquotes = inside(F::backquote);
        while (j < text.size() && text[j] != '\'') {
            // The backquotes end at the first backquote whatever quotes stand between.
            if (inBackquotes && text[j] == '`') {
                lost = true;
                return j;
            }
            const auto past = place(j, base);
            j = past != j ? past : j + 1;
        }
        if (j >= text.size()) unfinished = true;
        // Without a closing quote this lies beyond the end of the text; the loop in run then
        // simply stops.
        return j + 1;
    }

    // $'…' from i.
    std::size_t dollarQuote(std::size_t i) {
        std::size_t j = i + 2;
        while (j < text.size() && text[j] != '\'') {
            if (const auto past = place(j, Where::dollarQuoted); past != j) {
                j = past;
            } else {
                // The character after a backslash is skipped with it, so \' does not close the
                // quote.
                j += text[j] == '\\' ? 2 : 1;
            }
        }
        if (j >= text.size()) unfinished = true;
        return j + 1;
    }

    // Starts just past << or <<- and reads the end word with its quotes taken off: <<'EOF' and
    // <<E"O"F both give EOF with quoted set. The body is left pending, since it begins only after
    // the next newline.
    std::size_t readHeredocWord(std::size_t i, bool stripTabs) {
        if (inside(F::backquote)) lost = true;   // shells differ on here-documents inside backquotes
        while (i < text.size() && blank(text[i])) ++i;
        std::string word;
        bool quoted = false;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\'' || c == '"') {
                quoted = true;
                const auto close = text.find(c, i + 1);
                if (close == std::string::npos) {
                    lost = true;
                    return text.size();
                }
                word += text.substr(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == '\\' && i + 1 < text.size()) {
                quoted = true;
                word += text[i + 1];
                i += 2;
            } else if (blank(c) || c == '\n' || operatorChar(c)) {
                break;
            } else {
                if (c == '$' || c == '`') lost = true;   // an end word with an expansion in it: no guess
                word += c;
                ++i;
            }
        }
        // Without an end word there is no line to look for, so no body is queued.
        if (word.empty()) lost = true;
        else heredocs.push_back({word, quoted, stripTabs});
        return i;
    }

    std::size_t readHeredocBodies(std::size_t i) {
        // Several here-documents may be announced on one line; their bodies follow in the order of
        // their <<, each starting where the one before ended.
        for (const Pending& h : heredocs) {
            // Starts afresh for each body: a substitution that is not followed makes the rest of
            // that body unsure but not the next one.
            bool bodyLost = false;
            for (;;) {
                if (i >= text.size()) {
                    unfinished = true;   // no end line: shells differ on what follows
                    break;
                }
                std::size_t eol = text.find('\n', i);
                if (eol == std::string::npos) eol = text.size();
                std::string_view bare(text.data() + i, eol - i);
                if (h.stripTabs)
                    while (!bare.empty() && bare.front() == '\t') bare.remove_prefix(1);
                // The whole line has to equal the end word; "EOF " with a blank after it is still
                // body text. With <<- leading tabs are dropped before the comparison, but not
                // leading spaces.
                if (bare == h.end) {
                    i = eol < text.size() ? eol + 1 : eol;
                    break;
                }
                for (std::size_t j = i; j < eol;) {
                    if (!h.quoted && !bodyLost && text[j] == '$' && (at(j + 1) == '(' || at(j + 1) == '{' || at(j + 1) == '['))
                        bodyLost = true;   // a substitution inside the body: not followed
                    if (!h.quoted && text[j] == '`') bodyLost = true;
                    const std::size_t past = place(j, h.quoted ? Where::quotedHeredoc : (bodyLost ? Where::unsure : Where::heredoc), &h);
                    if (past != j) {
                        // context can turn unsure into arithmetic when an arithmetic frame is open
                        // around the command, so the answer is set back here.
                        if (bodyLost) places[placedInOrder.back()].where = Where::unsure;
                        j = past;
                    } else if (!h.quoted && text[j] == '\\') {
                        // An escaped "$" or backquote is skipped and so does not count as the
                        // start of a substitution.
                        j += 2;
                    } else {
                        if (!h.quoted && text[j] == '$') bareDollar = j;
                        ++j;
                    }
                }
                i = eol < text.size() ? eol + 1 : eol;
            }
        }
        // The list must be empty afterwards: run takes a body still pending at the end for an
        // unfinished construct.
        heredocs.clear();
        return i;
    }

    // Reads one character or construct and returns the next index, which may lie past the end. The
    // placeholder is looked up first in each kind of frame, so that its own characters are not
    // read as shell syntax.
    std::size_t step(std::size_t i) {
        Frame& f = frames.back();
        const char c = text[i];
        switch (f.kind) {
        case F::dquote: {
            if (const auto past = place(i, Where::doubleQuoted); past != i) return past;
            if (c == '\\') return i + 2;
            if (c == '"') {
                frames.pop_back();
                return i + 1;
            }
            if (c == '$') return dollar(i);
            if (c == '`') {
                // With backquotes already open further out, this one might end them or begin new
                // ones, so the scan stops being sure.
                if (inside(F::backquote)) {
                    lost = true;
                    return i + 1;
                }
                push(F::backquote);
            }
            return i + 1;
        }
        // context answers unsure for whatever stands in ${…}; the frame is followed only to find
        // its closing brace. Nested plain braces are counted, while a nested ${ gets a frame of
        // its own.
        case F::param: {
            if (const auto past = place(i, Where::word); past != i) return past;
            if (c == '\\') return i + 2;
            if (c == '{') ++f.depth;
            if (c == '}') {
                if (f.depth == 0) frames.pop_back();
                else --f.depth;
                return i + 1;
            }
            if (c == '"' || c == '`') {
                push(c == '"' ? F::dquote : F::backquote);
                return i + 1;
            }
            if (c == '\'') {
                if (inside(F::dquote)) lost = true;   // shells differ on quotes there
                else return singleQuote(i, Where::singleQuoted);
            }
            if (c == '$') return dollar(i);
            return i + 1;
        }
        case F::arith:
        case F::arithBracket: {
            if (const auto past = place(i, Where::arithmetic); past != i) return past;
            if (c == '\\') return i + 2;
            if (c == '$') return dollar(i);
            // A push may move the frames: f is not used after one.
            if (c == '"' || c == '`') {
                push(c == '"' ? F::dquote : F::backquote);
                return i + 1;
            }
            // Quotes do not take a placeholder out of arithmetic, so arithmetic stays the base
            // here.
            if (c == '\'') return singleQuote(i, Where::arithmetic);
            const char open = f.kind == F::arith ? '(' : '[';
            const char close = f.kind == F::arith ? ')' : ']';
            if (c == open) ++f.depth;
            if (c == close) {
                // In $(((1+2)*3)) the third "(" raises the depth to 1 and the first ")" brings it
                // back to 0. The next ")" is followed by another, so the two close the frame
                // together.
                if (f.depth > 0) {
                    --f.depth;
                } else if (f.kind == F::arithBracket) {
                    frames.pop_back();
                } else if (at(i + 1) == ')') {
                    frames.pop_back();
                    return i + 2;
                } else {
                    // A single ")" at depth 0 means that the "((" was not arithmetic after all but
                    // nested parentheses of commands, as in $((a) | b). What was read since may be
                    // wrong, so the scan is lost.
                    lost = true;
                    frames.pop_back();
                }
            }
            return i + 1;
        }
        default: break;
        }
        return commandStep(i);
    }

    // The top, a command substitution or backquotes: the shell's own words.
    std::size_t commandStep(std::size_t i) {
        Frame& f = frames.back();
        const char c = text[i];
        if (const auto past = place(i, Where::word); past != i) return past;
        // Taken before the switch, as several characters mean something different at the start of
        // a word than inside it.
        const bool wordStart = !f.inWord;
        switch (c) {
        case '\\':
            if (f.kind == F::backquote || inside(F::backquote)) {
                // \` opens backquotes inside backquotes, \" is a quote there inside double quotes.
                if (at(i + 1) == '`' || at(i + 1) == '"') lost = true;
            }
            f.inWord = true;
            f.plain = false;
            // The escaped character is skipped, so an escaped blank or quote neither ends the word
            // nor opens a quote.
            return i + 2;
        case '\'':
            f.inWord = true;
            f.plain = false;
            return singleQuote(i, Where::singleQuoted);
        case '"':
            push(F::dquote);
            return i + 1;
        case '`':
            if (f.kind == F::backquote) {
                // The last word inside ends first, while its frame still exists; the word outside
                // goes on.
                endWord(f);
                frames.pop_back();
            } else {
                push(F::backquote);
            }
            return i + 1;
        case '$':
            // Handled here and not in dollar, which double quotes use as well: there $' opens no
            // quote.
            if (at(i + 1) == '\'') {
                f.inWord = true;
                f.plain = false;
                return dollarQuote(i);
            }
            return dollar(i);
        case '#':
            // Inside a word, as in a#b, the character is ordinary. The comment stops before the
            // newline, so that the newline case still runs and reads pending here-documents.
            if (wordStart) {
                endWord(f);
                std::size_t j = i;
                while (j < text.size() && text[j] != '\n') {
                    if (f.kind == F::backquote && text[j] == '`') {
                        lost = true;   // shells differ on whether the comment ends the backquotes
                        return j;
                    }
                    const auto past = place(j, Where::comment);
                    j = past != j ? past : j + 1;
                }
                return j;
            }
            break;
        case '(':
            // Two parentheses at the start of a word open an arithmetic command such as ((i+1));
            // if they turn out to be nested subshells, the arithmetic frame notices at its end.
            if (wordStart && at(i + 1) == '(') {
                push(F::arith);
                return i + 2;
            }
            // A "(" joined to a word opens a glob group, as in *(x). After "=" it begins an array
            // instead, as in a=(x y), and is counted like a subshell.
            if (!wordStart && i > 0 && text[i - 1] != '=') {
                ++f.globGroup;
                return i + 1;
            }
            endWord(f);
            ++f.depth;
            f.cmdPos = true;
            return i + 1;
        case ')':
            if (f.globGroup > 0) {
                --f.globGroup;
                return i + 1;
            }
            // Comes before the tests below, so that an esac right before the ")" has already
            // lowered cases. In $(case x in a) echo;; esac) the ")" after a meets cases at 1 and
            // ends a pattern; esac brings it to 0, and the last ")" closes the substitution.
            endWord(f);
            if (f.depth > 0) {
                --f.depth;
            } else if (f.cases > 0) {
                f.cmdPos = true;   // the end of a case pattern
            } else if (f.kind == F::subst) {
                frames.pop_back();
            }
            return i + 1;
        case '<':
        case '>':
            endWord(f);
            // Process substitution holds a command and ends at its ")", so it shares the frame
            // kind of $(…).
            if (at(i + 1) == '(') {
                push(F::subst);
                return i + 2;
            }
            if (c == '<' && at(i + 1) == '<') {
                // Tested before the here-document, or <<< would be read as << with a stray "<"
                // after it.
                if (at(i + 2) == '<') return i + 3;   // a here-string: a word follows
                const bool strip = at(i + 2) == '-';
                return readHeredocWord(i + (strip ? 3 : 2), strip);
            }
            return i + 1;
        case '[':
            // name[…]: a subscript, which zsh and bash read as arithmetic.
            if (!wordStart && f.plain && isName(f.word)) {
                // While this is above zero, context answers arithmetic. With X as the placeholder
                // in arr[X]=1, arr is a name, the bracket count goes to 1, X is recorded as
                // arithmetic, and "]" brings the count back to 0.
                ++f.bracket;
                f.plain = false;
                return i + 1;
            }
            break;
        case ']':
            if (f.bracket > 0) {
                --f.bracket;
                return i + 1;
            }
            break;
        case '\n':
            endWord(f);
            f.cmdPos = true;
            // Bodies begin right after the line that announced them, even when that line stands
            // inside a substitution, so they are read before another command is looked at.
            if (!heredocs.empty()) return readHeredocBodies(i + 1);
            return i + 1;
        case ';':
        case '&':
        case '|':
            // Doubled operators such as && and ;; pass through here twice; the second time no word
            // is open, and cmdPos stays true.
            endWord(f);
            f.cmdPos = true;
            return i + 1;
        case ' ':
        case '\t':
            endWord(f);
            return i + 1;
        default: break;
        }
        // Characters are added even when the word is no longer plain; endWord then ignores them.
        f.inWord = true;
        f.word += c;
        return i + 1;
    }
};

} // namespace

std::vector<Place> places(const std::string& text, const std::vector<Span>& spans) {
    ShellScan scan(text, spans);
    scan.run();
    // A member is not moved out by a plain return, so the move is written to spare a copy.
    return std::move(scan.places);
}

} // namespace varnok::ShellLexer
