#include "macro/MacroVars.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroKinds.h"
#include "settings/AfterStep.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <vector>

namespace varnok::MacroVars {

namespace {

bool isRegexSpace(UChar32 c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
    const auto t = u_charType(c);
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

struct Match {
    std::size_t begin = 0;
    std::size_t end = 0;   // past the closing brace
    std::string name;
    std::optional<std::string> value;
};

// Every "{name}" whose name has no brace, colon or white space, left to right, not overlapping.
std::vector<Match> placeholders(const std::string& text) {
    std::vector<Match> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    std::size_t from = 0;
    while ((from = text.find('{', from)) != std::string::npos) {
        int32_t i = static_cast<int32_t>(from) + 1;
        bool ok = false;
        while (i < n) {
            const int32_t at = i;
            UChar32 c;
            U8_NEXT(s, i, n, c);
            if (c == '}') {
                ok = at > static_cast<int32_t>(from) + 1;
                if (ok) out.push_back({from, static_cast<std::size_t>(i), text.substr(from + 1, at - from - 1), {}});
                break;
            }
            if (c < 0 || c == '{' || c == ':' || isRegexSpace(c)) break;
        }
        from = ok ? out.back().end : from + 1;
    }
    return out;
}

// --- where a placeholder stands in a shell command --------------------------------------------------

enum class Where { word, doubleQuoted, singleQuoted, dollarQuoted, comment, heredoc, quotedHeredoc, backquoted };

struct Place {
    Where where = Where::word;
    std::string heredocEnd;
    bool stripTabs = false;
    bool inBackquotes = false;
    bool backquotesInDoubleQuotes = false;
};

struct ShellScan {
    ShellScan(const std::string& t, const std::vector<Match>& m) : text(t), matches(m) {}
    const std::string& text;
    const std::vector<Match>& matches;
    std::vector<Place> places;   // one per match with a value
    std::size_t next = 0;        // the next match to place

    enum class Frame { top, subst, backquote, doubleQuote };
    struct Pending {
        std::string end;
        bool quoted;
        bool stripTabs;
    };
    std::vector<Frame> frames{Frame::top};
    std::vector<int> parens{0};
    std::vector<Pending> heredocs;

    bool backquoted() const {
        for (Frame f : frames)
            if (f == Frame::backquote) return true;
        return false;
    }
    // The innermost backquotes stand inside double quotes, where \" becomes " before they run.
    bool backquotesInDoubleQuotes() const {
        bool dq = false, inside = false;
        for (Frame f : frames) {
            if (f == Frame::backquote) inside = dq;
            if (f == Frame::doubleQuote) dq = true;
        }
        return inside;
    }

    // A match at i with a value: records where it stands and returns its end; else i.
    std::size_t placeAt(std::size_t i, Place place) {
        while (next < matches.size() && matches[next].begin < i) ++next;
        if (next < matches.size() && matches[next].begin == i && matches[next].value) {
            place.inBackquotes = backquoted();
            place.backquotesInDoubleQuotes = backquotesInDoubleQuotes();
            places.push_back(place);
            return matches[next++].end;
        }
        return i;
    }

    static bool wordStart(const std::string& t, std::size_t i) {
        if (i == 0) return true;
        const char p = t[i - 1];
        return p == ' ' || p == '\t' || p == '\n' || p == ';' || p == '&' || p == '|' || p == '(' || p == ')' || p == '<' || p == '>';
    }

    // Reads a here-document's end word after "<<" or "<<-"; returns the index past it.
    std::size_t readHeredocWord(std::size_t i, bool stripTabs) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string word;
        bool quoted = false;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\'' || c == '"') {
                quoted = true;
                const auto close = text.find(c, i + 1);
                if (close == std::string::npos) {
                    word += text.substr(i + 1);
                    i = text.size();
                    break;
                }
                word += text.substr(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == '\\' && i + 1 < text.size()) {
                quoted = true;
                word += text[i + 1];
                i += 2;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')') {
                break;
            } else {
                word += c;
                ++i;
            }
        }
        if (!word.empty()) heredocs.push_back({word, quoted, stripTabs});
        return i;
    }

    // Reads the bodies of the pending here-documents from the line that starts at i.
    std::size_t readHeredocBodies(std::size_t i) {
        for (const Pending& h : heredocs) {
            while (i < text.size()) {
                std::size_t eol = text.find('\n', i);
                if (eol == std::string::npos) eol = text.size();
                std::string_view line(text.data() + i, eol - i);
                std::string_view bare = line;
                if (h.stripTabs)
                    while (!bare.empty() && bare.front() == '\t') bare.remove_prefix(1);
                const std::size_t lineEnd = eol;
                if (bare == h.end) {
                    i = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
                    break;
                }
                Place p{h.quoted ? Where::quotedHeredoc : Where::heredoc, h.end, h.stripTabs, false, false};
                for (std::size_t j = i; j < lineEnd;) {
                    const std::size_t past = placeAt(j, p);
                    if (past != j) {
                        j = past;
                    } else if (!h.quoted && text[j] == '\\' && j + 1 < lineEnd) {
                        j += 2;
                    } else {
                        ++j;
                    }
                }
                i = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
            }
        }
        heredocs.clear();
        return i;
    }

    void run() {
        std::size_t i = 0;
        while (i < text.size()) {
            const Frame f = frames.back();
            const char c = text[i];
            if (f == Frame::doubleQuote) {
                if (const auto past = placeAt(i, Place{Where::doubleQuoted, {}, false, false, false}); past != i) {
                    i = past;
                } else if (c == '\\') {
                    i += 2;
                } else if (c == '"') {
                    frames.pop_back();
                    ++i;
                } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
                    frames.push_back(Frame::subst);
                    parens.push_back(0);
                    i += 2;
                } else if (c == '`') {
                    frames.push_back(Frame::backquote);
                    ++i;
                } else {
                    ++i;
                }
                continue;
            }
            // top, a command substitution or backquotes: the shell's own words.
            if (const auto past = placeAt(i, Place{backquoted() ? Where::backquoted : Where::word, {}, false, false, false}); past != i) {
                i = past;
                continue;
            }
            switch (c) {
            case '\\': i += 2; break;
            case '\'': {
                const auto close = text.find('\'', i + 1);
                const std::size_t stop = close == std::string::npos ? text.size() : close;
                for (std::size_t j = i + 1; j < stop;) {
                    const auto past = placeAt(j, Place{Where::singleQuoted, {}, false, false, false});
                    j = past != j ? past : j + 1;
                }
                i = stop + 1;
                break;
            }
            case '"':
                frames.push_back(Frame::doubleQuote);
                ++i;
                break;
            case '`':
                if (f == Frame::backquote) {
                    frames.pop_back();
                } else {
                    frames.push_back(Frame::backquote);
                }
                ++i;
                break;
            case '$':
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    std::size_t j = i + 2;
                    while (j < text.size() && text[j] != '\'') {
                        if (const auto past = placeAt(j, Place{Where::dollarQuoted, {}, false, false, false}); past != j) {
                            j = past;
                        } else {
                            j += text[j] == '\\' ? 2 : 1;
                        }
                    }
                    i = j + 1;
                } else if (i + 1 < text.size() && text[i + 1] == '(') {
                    frames.push_back(Frame::subst);
                    parens.push_back(0);
                    i += 2;
                } else {
                    ++i;
                }
                break;
            case '(':
                ++parens.back();
                ++i;
                break;
            case ')':
                if (f == Frame::subst && parens.back() == 0) {
                    frames.pop_back();
                    parens.pop_back();
                } else if (parens.back() > 0) {
                    --parens.back();
                }
                ++i;
                break;
            case '#':
                if (wordStart(text, i)) {
                    std::size_t j = i;
                    while (j < text.size() && text[j] != '\n') {
                        const auto past = placeAt(j, Place{Where::comment, {}, false, false, false});
                        j = past != j ? past : j + 1;
                    }
                    i = j;
                } else {
                    ++i;
                }
                break;
            case '<':
                if (i + 1 < text.size() && text[i + 1] == '<' && !(i + 2 < text.size() && text[i + 2] == '<')) {
                    const bool strip = i + 2 < text.size() && text[i + 2] == '-';
                    i = readHeredocWord(i + (strip ? 3 : 2), strip);
                } else {
                    ++i;
                }
                break;
            case '\n':
                ++i;
                if (!heredocs.empty()) i = readHeredocBodies(i);
                break;
            default: ++i; break;
            }
        }
    }
};

std::string escaped(std::string_view value, std::string_view specials) {
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        if (specials.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

void refuseEndLine(const std::string& value, const Place& p, std::string_view before, std::string_view after) {
    // The line the value lands on, with what stands around it, must not end the document.
    const std::string whole = std::string(before) + value + std::string(after);
    std::size_t start = 0;
    for (;;) {
        const auto eol = whole.find('\n', start);
        std::string_view line(whole.data() + start, (eol == std::string::npos ? whole.size() : eol) - start);
        if (p.stripTabs)
            while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
        if (line == p.heredocEnd) throw MacroStepError(L("値に、ヒアドキュメントの終わりの行（%@）があります", p.heredocEnd));
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
}

std::string forShell(const std::string& value, const Place& p, const std::string& text, const Match& m) {
    std::string out;
    switch (p.where) {
    case Where::word:
    case Where::backquoted: out = quote(value); break;
    case Where::doubleQuoted: out = escaped(value, "\\$`\""); break;
    case Where::singleQuoted: out = replaceAll(value, "'", "'\\''"); break;
    case Where::dollarQuoted: out = escaped(value, "\\'"); break;
    case Where::comment: out = replaceAll(value, "\n", " "); break;
    case Where::heredoc:
    case Where::quotedHeredoc: {
        const auto lineStart = text.rfind('\n', m.begin == 0 ? 0 : m.begin - 1);
        const std::size_t from = lineStart == std::string::npos || m.begin == 0 ? 0 : lineStart + 1;
        auto lineEnd = text.find('\n', m.end);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        refuseEndLine(value, p, std::string_view(text).substr(from, m.begin - from),
                      std::string_view(text).substr(m.end, lineEnd - m.end));
        out = p.where == Where::heredoc ? escaped(value, "\\$`") : value;
        break;
    }
    }
    // Backquotes take one more round of backslashes before their command runs.
    if (p.inBackquotes && p.where != Where::comment) out = escaped(out, p.backquotesInDoubleQuotes ? "\\`$\"" : "\\`$");
    return out;
}

// --- where a placeholder stands in an AppleScript -----------------------------------------------------

enum class AsWhere { code, string, lineComment, blockComment };

std::vector<AsWhere> appleScriptPlaces(const std::string& text, const std::vector<Match>& matches) {
    std::vector<AsWhere> out;
    std::size_t next = 0;
    AsWhere state = AsWhere::code;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        while (next < matches.size() && matches[next].begin < i) ++next;
        if (next < matches.size() && matches[next].begin == i && matches[next].value) {
            out.push_back(state);
            i = matches[next++].end;
            continue;
        }
        const char c = text[i];
        switch (state) {
        case AsWhere::code:
            if (c == '"') state = AsWhere::string;
            else if (c == '#' || (c == '-' && i + 1 < text.size() && text[i + 1] == '-')) state = AsWhere::lineComment;
            else if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
                state = AsWhere::blockComment;
                depth = 1;
                ++i;
            }
            break;
        case AsWhere::string:
            if (c == '\\') ++i;
            else if (c == '"') state = AsWhere::code;
            break;
        case AsWhere::lineComment:
            if (c == '\n' || c == '\r') state = AsWhere::code;
            break;
        case AsWhere::blockComment:
            if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
                ++depth;
                ++i;
            } else if (c == '*' && i + 1 < text.size() && text[i + 1] == ')') {
                ++i;
                if (--depth == 0) state = AsWhere::code;
            }
            break;
        }
        ++i;
    }
    return out;
}

std::string forAppleScript(const std::string& value, AsWhere where) {
    switch (where) {
    case AsWhere::code: return asQuote(value);
    case AsWhere::string: {
        const std::string q = asQuote(value);
        return q.substr(1, q.size() - 2);
    }
    case AsWhere::lineComment: return replaceAll(replaceAll(value, "\r", " "), "\n", " ");
    case AsWhere::blockComment: return replaceAll(replaceAll(value, "*)", "* )"), "(*", "( *");
    }
    return value;
}

} // namespace

std::string expand(std::string_view input, const MacroVariables& vars, Quoting quoting, const Surroundings& around) {
    std::string text = AfterStep::expand(input, around.now, around.timeZone);
    std::vector<Match> matches = placeholders(text);
    if (matches.empty()) return text;
    for (Match& m : matches) {
        if (auto it = vars.find(m.name); it != vars.end()) {
            m.value = it->second;
        } else if (m.name == "クリップボード") {
            m.value = around.clipboard ? around.clipboard() : std::string();
        } else if (m.name == "Mac") {
            m.value = around.machine;
        }
    }

    std::vector<std::string> inserted;
    if (quoting == Quoting::shell) {
        ShellScan scan(text, matches);
        scan.run();
        std::size_t k = 0;
        for (const Match& m : matches) {
            if (!m.value) continue;
            // A placeholder the scan never reached (inside an unfinished construct) stands as a word.
            const Place p = k < scan.places.size() ? scan.places[k] : Place{};
            inserted.push_back(forShell(*m.value, p, text, m));
            ++k;
        }
    } else if (quoting == Quoting::appleScript) {
        const auto places = appleScriptPlaces(text, matches);
        std::size_t k = 0;
        for (const Match& m : matches) {
            if (!m.value) continue;
            inserted.push_back(forAppleScript(*m.value, k < places.size() ? places[k] : AsWhere::code));
            ++k;
        }
    } else {
        for (const Match& m : matches)
            if (m.value) inserted.push_back(*m.value);
    }

    std::size_t k = inserted.size();
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (!it->value) continue;
        text.replace(it->begin, it->end - it->begin, inserted[--k]);
    }
    return text;
}

std::string quote(std::string_view value) { return "'" + replaceAll(std::string(value), "'", "'\\''") + "'"; }

std::string asQuote(std::string_view value) {
    return "\"" + replaceAll(replaceAll(std::string(value), "\\", "\\\\"), "\"", "\\\"") + "\"";
}

std::string label(EditMode mode) {
    switch (mode) {
    case EditMode::trim: return L("空白を取る");
    case EditMode::replace: return L("置き換える");
    case EditMode::upper: return L("大文字に");
    case EditMode::lower: return L("小文字に");
    case EditMode::firstLine: return L("1行目だけ");
    }
    return {};
}

EditMode editMode(std::string_view text) { return caseNamed<EditMode>(text).value_or(EditMode::trim); }

std::string edit(std::string_view text, std::string_view mode, std::string_view find, std::string_view with) {
    switch (editMode(mode)) {
    case EditMode::trim: return trimWhitespace(text);
    case EditMode::replace: return find.empty() ? std::string(text) : replaceAll(std::string(text), find, with);
    case EditMode::upper: return toUpperFull(text);
    case EditMode::lower: return toLowerFull(text);
    case EditMode::firstLine: {
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        const auto n = static_cast<int32_t>(text.size());
        for (int32_t i = 0; i < n;) {
            const int32_t at = i;
            UChar32 c;
            U8_NEXT(s, i, n, c);
            if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029)
                return std::string(text.substr(0, static_cast<std::size_t>(at)));
        }
        return std::string(text);
    }
    }
    return std::string(text);
}

} // namespace varnok::MacroVars
