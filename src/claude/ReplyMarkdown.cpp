/*
 * Turns the inline markers of a reply into a flat list of styled runs. parse sets a Reader on the
 * whole text; read walks it from left to right, collects plain characters in a literal and flushes
 * that before a marked span. Strong, emphasis and strike recurse into the text between their
 * markers with one more style set, while a code span or link becomes a single run. Runs pass
 * through add, which joins neighbours where it may. Memo remembers, for one slice of text, from
 * where a search came back empty.
 */
#include "claude/ReplyMarkdown.h"

#include <cctype>
#include <cstddef>

namespace varnok::ReplyMarkdown {

namespace {

// The marks a nested span inherits from those around it. Code and link are not among them, because
// nothing is nested inside either.
struct Style {
    bool strong = false, emphasis = false, strike = false;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The cast is needed: bytes of UTF-8 text above 127 are negative where char is signed, and
// std::isalnum is undefined for negative values other than EOF.
bool isWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

class Reader {
public:
    explicit Reader(std::vector<Run>& out) : out_(out) {}

    // Nested spans are read from their own slice; depth bounds what a hostile reply can nest.
    void read(std::string_view s, Style style, int depth) {
        // A search that found nothing from a place finds nothing from any later one: each is made
        // once, so a long reply of markers that never pair costs no more than a pass.
        Memo memo;
        // Offsets, here and in memo, count from the start of this slice, so a nested read needs
        // its own of both.
        std::size_t i = 0;
        std::string literal;
        auto flush = [&] {
            if (!literal.empty()) add(Run{literal, style.strong, style.emphasis, false, style.strike});
            literal.clear();
        };
        while (i < s.size()) {
            const char c = s[i];
            // A backslash hides only punctuation: "\*" gives "*", while before a letter or at the
            // end of the slice the backslash stays as text.
            if (c == '\\' && i + 1 < s.size() && punct(s[i + 1])) {
                literal += s[i + 1];
                i += 2;
                continue;
            }
            if (c == '`') {
                std::size_t n = 0;
                while (i + n < s.size() && s[i + n] == '`') ++n;
                // A run of n backticks is closed by a run of exactly n. In "``a`b``" n is 2, the
                // single backtick at 3 does not fit, the pair at 5 does, and the code is "a`b".
                const std::size_t close = memo.ticks(s, i + n, n);
                if (close != std::string_view::npos) {
                    flush();
                    add(Run{std::string(s.substr(i + n, close - i - n)), style.strong, style.emphasis, true, style.strike});
                    i = close + n;
                } else {
                    literal.append(n, '`');
                    i += n;
                }
                continue;
            }
            // At depth 8 brackets and style markers fall through to plain text; escapes and code
            // spans are still read there, as they do not recurse.
            if (c == '[' && depth < 8) {
                std::size_t end = 0;
                std::string label, url;
                if (memo.link(s, i, end, label, url)) {
                    flush();
                    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
                        Run r{label, style.strong, style.emphasis, false, style.strike, url};
                        add(r);
                    } else {
                        // Another kind of address keeps its whole source, brackets included, and
                        // reading goes on behind it, so markers inside it are not interpreted.
                        literal.append(s.substr(i, end - i));
                    }
                    i = end;
                    continue;
                }
            }
            if ((c == '*' || c == '_' || c == '~') && depth < 8) {
                const std::size_t run = runLength(s, i, c);
                // "~" marks only in pairs; "*" and "_" as strong (two) or emphasis (one).
                const std::size_t width = c == '~' ? (run >= 2 ? 2 : 0) : (run >= 2 ? 2 : 1);
                if (width && opens(s, i, width, c)) {
                    const std::size_t close = memo.closer(s, i + width, width, c);
                    if (close != std::string_view::npos) {
                        flush();
                        Style inner = style;
                        if (c == '~') inner.strike = true;
                        else if (width == 2) inner.strong = true;
                        else inner.emphasis = true;
                        // For "**a**" at 0 the width is 2 and the closer is found at 3, so the
                        // slice is the one character at 2 and reading goes on at 5.
                        read(s.substr(i + width, close - i - width), inner, depth + 1);
                        i = close + width;
                        continue;
                    }
                }
                // The run goes out whole. Stepping by one character would try its second marker as
                // an opener of its own.
                literal.append(run, c);
                i += run;
                continue;
            }
            literal += c;
            ++i;
        }
        flush();
    }

private:
    struct Memo {
        // One row per marker, one column per width: the entry [0][1] belongs to "**". The value
        // npos means that no search has failed yet.
        std::size_t none[3][2] = {{npos, npos}, {npos, npos}, {npos, npos}};
        std::size_t noTicks[8] = {npos, npos, npos, npos, npos, npos, npos, npos};
        std::size_t noLink = npos;
        static constexpr std::size_t npos = std::string_view::npos;

        std::size_t closer(std::string_view s, std::size_t from, std::size_t width, char c) {
            std::size_t& failed = none[c == '*' ? 0 : c == '_' ? 1 : 2][width - 1];
            if (failed != npos && from >= failed) return npos;
            const std::size_t at = Reader::closer(s, from, width, c);
            if (at == npos) failed = from;
            return at;
        }
        std::size_t ticks(std::string_view s, std::size_t from, std::size_t n) {
            // Only runs shorter than 8 backticks have a slot; longer ones are searched for each
            // time.
            std::size_t* failed = n < 8 ? &noTicks[n] : nullptr;
            if (failed && *failed != npos && from >= *failed) return npos;
            const std::size_t at = closingTicks(s, from, n);
            if (at == npos && failed) *failed = from;
            return at;
        }
        bool link(std::string_view s, std::size_t i, std::size_t& end, std::string& label, std::string& url) {
            if (noLink != npos && i >= noLink) return false;
            bool final = false;
            if (Reader::link(s, i, end, label, url, final)) return true;
            if (final) noLink = i;
            return false;
        }
    };

    // Drops empty runs and joins plain neighbours: "a[b](c)d" arrives as "a" and "[b](c)d" and
    // leaves as one run. Code spans and links are not joined, so two in a row stay two.
    void add(Run run) {
        if (run.text.empty()) return;
        if (!out_.empty()) {
            Run& last = out_.back();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
                last.strike == run.strike && last.link == run.link && !run.code && run.link.empty()) {
                last.text += run.text;
                return;
            }
        }
        out_.push_back(std::move(run));
    }

    static std::size_t runLength(std::string_view s, std::size_t i, char c) {
        std::size_t n = 0;
        while (i + n < s.size() && s[i + n] == c) ++n;
        return n;
    }

    static std::size_t closingTicks(std::string_view s, std::size_t from, std::size_t n) {
        for (std::size_t j = from; j < s.size();) {
            if (s[j] != '`') {
                ++j;
                continue;
            }
            const std::size_t m = runLength(s, j, '`');
            if (m == n) return j;
            // The whole run is skipped, so part of a longer run is not taken for a shorter closer.
            j += m;
        }
        return std::string_view::npos;
    }

    // An opener is followed by no space; "_" also stands at the start of a word.
    static bool opens(std::string_view s, std::size_t i, std::size_t width, char c) {
        if (i + width >= s.size() || isSpace(s[i + width])) return false;
        // Keeps names such as "snake_case" whole. The start of a nested slice counts as the start
        // of a word.
        if (c == '_' && i > 0 && isWordByte(s[i - 1])) return false;
        return true;
    }

    // Finds the closing marker without entering code spans or escaped characters. Where a step
    // lands on the last character of a run, the loop's own increment moves past it.
    static std::size_t closer(std::string_view s, std::size_t from, std::size_t width, char c) {
        for (std::size_t j = from; j < s.size(); ++j) {
            if (s[j] == '\\') {
                ++j;
                continue;
            }
            if (s[j] == '`') {
                // A code span inside keeps its markers.
                const std::size_t n = runLength(s, j, '`');
                const std::size_t close = closingTicks(s, j + n, n);
                if (close != std::string_view::npos) j = close + n - 1;
                else j += n - 1;
                continue;
            }
            if (s[j] != c) continue;
            const std::size_t run = runLength(s, j, c);
            // Emphasis needs a lone marker, so in "*a **b** c*" the inner pairs are passed over
            // and the last "*" closes. Strong accepts two or more.
            const bool fits = width == 2 ? run >= 2 : run == 1;
            // No empty span, no closer after a space, and no "_" that runs on into a word.
            if (fits && j > from && !isSpace(s[j - 1]) &&
                !(c == '_' && j + run < s.size() && isWordByte(s[j + run])))
                return j;
            j += run - 1;
        }
        return std::string_view::npos;
    }

    // "[label](address)": the label without a line break or bracket, the address without spaces.
    // final: no later place can hold a link either (a bracket or parenthesis is missing).
    static bool link(std::string_view s, std::size_t i, std::size_t& end, std::string& label, std::string& url,
                     bool& final) {
        const std::size_t close = s.find(']', i + 1);
        final = close == std::string_view::npos;
        if (final || close + 1 >= s.size() || s[close + 1] != '(') return false;
        const std::string_view l = s.substr(i + 1, close - i - 1);
        if (l.empty() || l.find('[') != std::string_view::npos || l.find('\n') != std::string_view::npos) return false;
        // Without a ")" from here on, a later link could not be completed either, hence final.
        const std::size_t paren = s.find(')', close + 2);
        final = paren == std::string_view::npos;
        if (final) return false;
        const std::string_view u = s.substr(close + 2, paren - close - 2);
        for (char ch : u)
            if (isSpace(ch)) return false;
        if (u.empty()) return false;
        label = std::string(l);
        url = std::string(u);
        end = paren + 1;
        return true;
    }

    std::vector<Run>& out_;
};

} // namespace

std::vector<Run> parse(std::string_view text) {
    std::vector<Run> out;
    Reader(out).read(text, Style{}, 0);
    return out;
}

std::string plain(const std::vector<Run>& runs) {
    std::string out;
    for (const Run& r : runs) out += r.text;
    return out;
}

} // namespace varnok::ReplyMarkdown
