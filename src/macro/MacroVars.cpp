/*
 * Puts the values of variables into step texts, and makes the edits of the edit-text step. expand
 * and shellCommand both let valuedPlaceholders expand the dates and list the placeholders with
 * their values, find out where each one stands if quoting depends on it, build the insertions and
 * hand them to replaced. The lists run side by side: index k means the same placeholder in the
 * matches, the places and the insertions. A placeholder without a value keeps its index and stays
 * in the text as written.
 */
#include "macro/MacroVars.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroKinds.h"
#include "macro/ShellLexer.h"
#include "settings/AfterStep.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace varnok::MacroVars {

namespace {

// Goes by Unicode category, so the ideographic space U+3000 and the no-break space count. The
// vertical tab is a control character and does not.
bool isRegexSpace(UChar32 c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
    const auto t = u_charType(c);
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

// Offsets are bytes into the text after its dates are expanded. An absent value means that nothing
// goes by this name, which differs from an empty value: that one replaces the placeholder with
// nothing.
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
                // at is the offset of the closing brace, so "{}" has no name and is passed over.
                ok = at > static_cast<int32_t>(from) + 1;
                if (ok) out.push_back({from, static_cast<std::size_t>(i), text.substr(from + 1, at - from - 1), {}});
                break;
            }
            if (c < 0 || c == '{' || c == ':' || isRegexSpace(c)) break;
        }
        // After a failure the search goes on one byte further, not where the scan stopped, so
        // "{a{b}" still yields "{b}".
        from = ok ? out.back().end : from + 1;
    }
    return out;
}

// A value placed in arithmetic: a plain decimal number, as its digits.
std::optional<std::string> arithmeticNumber(std::string_view value) {
    const bool negative = !value.empty() && value.front() == '-';
    std::string_view digits = negative ? value.substr(1) : value;
    // Eighteen digits always fit a signed 64-bit integer, while nineteen may not. The length is
    // taken before leading zeros go, so nineteen zeros are refused too.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);   // never octal
    // The parentheses keep the sign apart from an operator before it: "5-{x}" with "-07" becomes
    // "5-(-7)", not "5--7". "-0" goes in as plain "0".
    if (negative && digits != "0") return "(-" + std::string(digits) + ")";
    return std::string(digits);
}

// from must not be empty: it would be found at the same place again and again, and the loop would
// not end. The search goes on after the inserted text, so a replacement that contains from is not
// replaced again.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

// With the end word "EOF", the value "OF" placed after an "E" is refused, though the value alone
// is harmless. Where stripTabs is set, leading tabs are taken off before the comparison, so an
// indented "EOF" is refused as well.
void refuseEndLine(const std::string& value, const ShellLexer::Place& p, std::string_view before, std::string_view after) {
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

// --- where a placeholder stands in an AppleScript -----------------------------------------------------

enum class AsWhere { unsure, code, string, lineComment, blockComment };

// One place per match, by its index, so that a placeholder stepped over shifts no other.
std::vector<AsWhere> appleScriptPlaces(const std::string& text, const std::vector<Match>& matches) {
    std::vector<AsWhere> out(matches.size(), AsWhere::unsure);
    std::size_t next = 0;
    AsWhere state = AsWhere::code;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        while (next < matches.size() && matches[next].begin < i) ++next;
        // A placeholder with a value is jumped over whole, so a quote or "#" in its name does not
        // change the state. One without a value stays in the script, and its characters are read
        // like the others.
        if (next < matches.size() && matches[next].begin == i && matches[next].value) {
            out[next] = state;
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
            // Steps over the escaped character, so that \" does not close the string. If that
            // character is the brace of a placeholder, its start is missed, its place stays unsure
            // and expand throws.
            if (c == '\\') ++i;
            else if (c == '"') state = AsWhere::code;
            break;
        case AsWhere::lineComment:
            if (c == '\n' || c == '\r') state = AsWhere::code;
            break;
        case AsWhere::blockComment:
            if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
                // Block comments nest in AppleScript: in "(* a (* b *) c *)" the depth goes 1, 2,
                // 1, 0, and only the last "*)" leads back to code.
                ++depth;
                ++i;
            } else if (c == '*' && i + 1 < text.size() && text[i + 1] == ')') {
                ++i;
                if (--depth == 0) state = AsWhere::code;
            }
            break;
        case AsWhere::unsure:
            break;
        }
        ++i;
    }
    return out;
}

std::string forAppleScript(const std::string& value, AsWhere where) {
    switch (where) {
    case AsWhere::unsure: break;
    case AsWhere::code: return asQuote(value);
    case AsWhere::string: {
        const std::string q = asQuote(value);
        // The placeholder already stands between quotes, so the literal's own first and last quote
        // are cut off and just the escaping is kept.
        return q.substr(1, q.size() - 2);
    }
    // A line break would end the comment and leave the rest of the value standing as code.
    case AsWhere::lineComment: return replaceAll(replaceAll(value, "\r", " "), "\n", " ");
    // The added space splits both markers, so that those within the value neither close the
    // comment nor open a nested one.
    case AsWhere::blockComment: return replaceAll(replaceAll(value, "*)", "* )"), "(*", "( *");
    }
    return value;
}

} // namespace

namespace {

// The text with its dates expanded, and its placeholders with the values they name.
std::vector<Match> valuedPlaceholders(std::string& text, std::string_view input, const MacroVariables& vars,
                                      const Surroundings& around) {
    text = AfterStep::expand(input, around.now, around.timeZone);
    std::vector<Match> matches = placeholders(text);
    for (Match& m : matches) {
        // Variables come first, so one named "Mac" or "クリップボード" hides the built-in value.
        if (auto it = vars.find(m.name); it != vars.end()) {
            m.value = it->second;
        } else if (m.name == "クリップボード") {
            m.value = around.clipboard ? around.clipboard() : std::string();
        } else if (m.name == "Mac") {
            m.value = around.machine;
        }
    }
    return matches;
}

std::string replaced(std::string text, const std::vector<Match>& matches, const std::vector<std::string>& inserted) {
    // Going from last to first keeps the offsets of earlier matches right: in "{a}-{b}", replacing
    // bytes 4 to 7 leaves "{a}" at 0 to 3 whatever the length of the value.
    for (std::size_t k = matches.size(); k-- > 0;)
        if (matches[k].value) text.replace(matches[k].begin, matches[k].end - matches[k].begin, inserted[k]);
    return text;
}

} // namespace

std::string expand(std::string_view input, const MacroVariables& vars, Quoting quoting, const Surroundings& around) {
    std::string text;
    const std::vector<Match> matches = valuedPlaceholders(text, input, vars, around);
    if (matches.empty()) return text;
    std::vector<std::string> inserted(matches.size());
    if (quoting == Quoting::appleScript) {
        const auto places = appleScriptPlaces(text, matches);
        for (std::size_t k = 0; k < matches.size(); ++k) {
            if (!matches[k].value) continue;
            // Stepped over (after a backslash): where it stands is not certain.
            if (places[k] == AsWhere::unsure)
                throw MacroStepError(L("AppleScript の {%@} は、値がどう読まれるかを確かめられない所にあるので、動かしませんでした", matches[k].name));
            inserted[k] = forAppleScript(*matches[k].value, places[k]);
        }
    } else {
        for (std::size_t k = 0; k < matches.size(); ++k)
            if (matches[k].value) inserted[k] = *matches[k].value;
    }
    return replaced(std::move(text), matches, inserted);
}

ShellCommand shellCommand(std::string_view input, const MacroVariables& vars, const Surroundings& around) {
    ShellCommand out;
    const std::vector<Match> matches = valuedPlaceholders(out.text, input, vars, around);
    if (matches.empty()) return out;
    std::vector<ShellLexer::Span> spans;
    spans.reserve(matches.size());
    for (const Match& m : matches) spans.push_back({m.begin, m.end, m.value.has_value()});
    const std::vector<ShellLexer::Place> places = ShellLexer::places(out.text, spans);
    std::vector<std::string> inserted(matches.size());
    int n = 0;
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const Match& m = matches[k];
        if (!m.value) continue;
        const std::string& value = *m.value;
        const ShellLexer::Place& p = places[k];
        if (p.where == ShellLexer::Where::unsure)
            throw MacroStepError(L("シェルのコマンドの {%@} は、値がどう読まれるかを確かめられない所にあるので、動かしませんでした", m.name));
        if (p.where == ShellLexer::Where::arithmetic) {
            const auto number = arithmeticNumber(value);
            if (!number) throw MacroStepError(L("シェルの計算の中の {%@} には、数だけを入れられます", m.name));
            inserted[k] = *number;
            continue;
        }
        // The insertion stays empty, so the placeholder vanishes from the comment and uses up no
        // variable number.
        if (p.where == ShellLexer::Where::comment) continue;   // the shell reads nothing there
        // An environment entry is a C string and would end at the NUL. The quoted here-document
        // below is held to the same rule.
        if (value.find('\0') != std::string::npos)
            throw MacroStepError(L("{%@} の値に NUL 文字があるので、シェルに渡せません", m.name));
        if (p.where == ShellLexer::Where::quotedHeredoc) {
            // Literal text there, which the shell never expands; only its end line could be met.
            const auto lineStart = m.begin == 0 ? std::string::npos : out.text.rfind('\n', m.begin - 1);
            const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
            auto lineEnd = out.text.find('\n', m.end);
            if (lineEnd == std::string::npos) lineEnd = out.text.size();
            refuseEndLine(value, p, std::string_view(out.text).substr(from, m.begin - from),
                          std::string_view(out.text).substr(m.end, lineEnd - m.end));
            inserted[k] = value;
            continue;
        }
        // Numbers count the variables made, not the matches, so they have no gaps. A name used
        // twice gets two variables, each with the value read for its own placeholder.
        const std::string name = std::string(valueVariablePrefix) + std::to_string(++n);
        out.environment[name] = value;
        switch (p.where) {
        case ShellLexer::Where::doubleQuoted:
        // The braces end the variable's name: in "a{x}b" a bare $VARNOK_VALUE_1 would run on into
        // the "b". No quotes are added, since in a here-document they would show up as text.
        case ShellLexer::Where::heredoc: inserted[k] = "${" + name + "}"; break;
        // Nothing expands between single quotes, so they are closed, the variable is given in
        // double quotes, and they are opened again: 'a{x}b' becomes 'a'"$VARNOK_VALUE_1"'b'. The
        // shell still reads one word.
        case ShellLexer::Where::singleQuoted: inserted[k] = "'\"$" + name + "\"'"; break;
        // As above, but reopened with $' so that escapes such as \n later in the string keep their
        // meaning.
        case ShellLexer::Where::dollarQuoted: inserted[k] = "'\"$" + name + "\"$'"; break;
        default: inserted[k] = "\"$" + name + "\""; break;
        }
    }
    out.text = replaced(std::move(out.text), matches, inserted);
    return out;
}

// A single quote cannot be escaped between single quotes, so each one closes the string, stands
// escaped outside it and opens it again: it's becomes 'it'\''s'.
std::string quote(std::string_view value) { return "'" + replaceAll(std::string(value), "'", "'\\''") + "'"; }

std::string asQuote(std::string_view value) {
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the literal.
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
    // An empty find text leaves the text as it is, which also keeps replaceAll's rule about from.
    case EditMode::replace: return find.empty() ? std::string(text) : replaceAll(std::string(text), find, with);
    case EditMode::upper: return toUpperFull(text);
    case EditMode::lower: return toLowerFull(text);
    case EditMode::firstLine: {
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        const auto n = static_cast<int32_t>(text.size());
        for (int32_t i = 0; i < n;) {
            const int32_t at = i;
            UChar32 c;
            // Reads whole characters, not bytes: "Å" is C3 85 in UTF-8, and its second byte must
            // not pass for the line break U+0085. Malformed bytes give a negative c and are
            // stepped over.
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
