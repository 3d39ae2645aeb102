/*
 * Turns the text of a scenario script into a list of steps for a runner to carry out. The text is
 * first cut into tokens; parseScript then splits each at its first colon, picks the kind from the
 * head and converts the argument with small helpers that throw ScriptError naming the step. Only
 * what can be judged from the text is checked here. Whether a rule position exists depends on the
 * rules at that moment and is left to whoever performs the step.
 */
#include "tools/scenario/Script.h"

#include "base/Text.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace varnok::scenario {

namespace {

// Steps are separated by white space, except inside the brackets of a step that takes text
// ("rule:+[a: press b]", "ed:[本文 ここ]", "pb:[…]"). Only those open brackets: "[" and "]" are key
// names everywhere else ("p:[").
std::vector<std::string> tokens(std::string_view s) {
    // depth counts open brackets and stays 0 outside text steps. Once inside, each further "["
    // nests, so the text may hold balanced pairs. The brackets stay in the token for bracketed to
    // check: "ed:[a b] p:[" yields "ed:[a b]" and "p:[".
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '[' && (depth > 0 || cur.starts_with("rule:") || cur == "ed:" || cur == "pb:")) ++depth;
        else if (c == ']' && depth > 0) --depth;
        // The cast is needed because bytes of non-ASCII text can be negative as char, which
        // isspace does not accept.
        if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) out.push_back(std::move(cur));
            // Puts the string back into a known state after the move.
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Also reached when the text itself contains a "[" without its "]".
    if (depth != 0) throw ScriptError("unclosed '[' in script");
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// The whole argument has to be consumed: "12ms" stops at the "m" and is refused, as is an empty
// one. Negative values pass, since a mouse position may need them; the wait step refuses them
// itself.
double number(std::string_view v, const std::string& step) {
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // Infinity and NaN parse, but no clock can wait for them.
    if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d))
        throw ScriptError("not a number in step '" + step + "'");
    return d;
}

// Same rule as number, so "1.5" fails at the point. A value beyond 64 bits sets ec and is refused
// too.
std::int64_t integer(std::string_view v, const std::string& step) {
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size()) throw ScriptError("not a whole number in step '" + step + "'");
    return n;
}

std::int64_t key(std::string_view v, const std::string& step) {
    if (auto code = KeyCode::forName(v)) return *code;
    throw ScriptError("unknown key '" + std::string(v) + "' in step '" + step + "'");
}

// Returned as an integer because Step keeps keys and buttons in the same code field; the runner
// casts it back.
std::int64_t button(std::string_view v, const std::string& step) {
    using platform::MouseButton;
    if (v == "left") return static_cast<std::int64_t>(MouseButton::left);
    if (v == "right") return static_cast<std::int64_t>(MouseButton::right);
    if (v == "middle") return static_cast<std::int64_t>(MouseButton::middle);
    if (v == "back") return static_cast<std::int64_t>(MouseButton::back);
    if (v == "forward") return static_cast<std::int64_t>(MouseButton::forward);
    throw ScriptError("unknown mouse button in step '" + step + "'");
}

// Removes the outer pair only: "[a [b]]" gives "a [b]" and "[]" gives an empty text. The size
// check keeps a lone bracket from serving as both ends.
std::string bracketed(std::string_view v, const std::string& step, const char* what = "rule") {
    if (v.size() < 2 || v.front() != '[' || v.back() != ']')
        throw ScriptError(std::string("expected [") + what + "] in step '" + step + "'");
    return std::string(v.substr(1, v.size() - 2));
}

} // namespace

std::vector<Step> parseScript(std::string_view script) {
    std::vector<Step> out;
    for (const std::string& tok : tokens(script)) {
        if (!isValidUtf8(tok)) throw ScriptError("not UTF-8 text in step '" + tok + "'");
        Step s;
        s.source = tok;
        const auto colon = tok.find(':');
        // Both parts are views into tok, which therefore stays unmoved and is copied into source.
        // Only the first colon splits, so rule text may contain more. Without a colon the head is
        // the whole token and arg is empty.
        const std::string_view head = std::string_view(tok).substr(0, colon);
        const std::string_view arg = colon == std::string::npos ? std::string_view{} : std::string_view(tok).substr(colon + 1);
        using K = Step::Kind;
        if (head == "d" || head == "u" || head == "p" || head == "r") {
            s.kind = head == "d" ? K::press : head == "u" ? K::release : head == "p" ? K::tap : K::repeat;
            s.code = key(arg, tok);
        } else if (head == "t") {
            s.kind = K::wait;
            s.number = number(arg, tok);
            if (s.number < 0) throw ScriptError("negative wait in step '" + tok + "'");
        } else if (head == "c" || head == "cd" || head == "cu") {
            s.kind = head == "c" ? K::click : head == "cd" ? K::mouseDown : K::mouseUp;
            s.code = button(arg, tok);
        } else if (head == "m") {
            const auto comma = arg.find(',');
            if (comma == std::string_view::npos) throw ScriptError("expected m:X,Y in step '" + tok + "'");
            s.kind = K::move;
            s.number = number(arg.substr(0, comma), tok);
            s.y = number(arg.substr(comma + 1), tok);
        } else if (head == "w" || head == "wh") {
            s.kind = K::scroll;
            s.code = integer(arg, tok);
            s.flag = head == "wh";
        } else if (head == "k") {
            s.kind = K::keyboardType;
            s.code = integer(arg, tok);
        } else if (head == "ed" || head == "pb") {
            s.kind = head == "ed" ? K::editorText : K::pasteboard;
            s.text = bracketed(arg, tok, "text");
        } else if (head == "sel") {
            const auto comma = arg.find(',');
            if (comma == std::string_view::npos) throw ScriptError("expected sel:FROM,TO in step '" + tok + "'");
            s.kind = K::editorSelect;
            s.number = static_cast<double>(integer(arg.substr(0, comma), tok));
            s.y = static_cast<double>(integer(arg.substr(comma + 1), tok));
            // The runner converts both values to an unsigned size, so negatives must stop here; TO
            // is covered by being no less than FROM. Equal values are allowed and select nothing.
            if (s.number < 0 || s.y < s.number) throw ScriptError("expected 0 <= FROM <= TO in step '" + tok + "'");
        } else if (head == "front") {
            if (arg.empty()) throw ScriptError("expected front:BUNDLE-ID in step '" + tok + "'");
            s.kind = K::front;
            s.text = std::string(arg);
        } else if (head == "rule") {
            const auto eq = arg.find('=');
            // Tested before the "=" because the text of an added rule may contain one. In the
            // other form the first "=" ends the position: "rule:2=[a: press b]" gives index 2.
            if (!arg.empty() && arg[0] == '+') {
                s.kind = K::addRule;
                s.text = bracketed(arg.substr(1), tok);
            } else if (eq != std::string_view::npos) {
                s.kind = K::setRule;
                const auto n = integer(arg.substr(0, eq), tok);
                // Checked while still signed; a negative number would turn into a huge position in
                // the cast.
                if (n < 1) throw ScriptError("rule positions start at 1 in step '" + tok + "'");
                s.index = static_cast<std::size_t>(n);
                s.text = bracketed(arg.substr(eq + 1), tok);
            } else {
                throw ScriptError("expected rule:N=[…] or rule:+[…] in step '" + tok + "'");
            }
        } else if (head == "rm") {
            s.kind = K::removeRule;
            const auto n = integer(arg, tok);
            if (n < 1) throw ScriptError("rule positions start at 1 in step '" + tok + "'");
            s.index = static_cast<std::size_t>(n);
        } else if (head == "pause") {
            if (arg != "all" && arg != "launcher") throw ScriptError("expected pause:all or pause:launcher in step '" + tok + "'");
            s.kind = K::pause;
            s.flag = arg == "all";
        } else if (tok == "resume") {
            s.kind = K::resume;
        } else if (tok == "rec:on" || tok == "rec:off") {
            s.kind = tok == "rec:on" ? K::recordStart : K::recordStop;
        } else if (tok == "perm:on" || tok == "perm:off") {
            s.kind = tok == "perm:on" ? K::permissionOn : K::permissionOff;
        } else if (tok == "tap:refuse" || tok == "tap:allow") {
            s.kind = tok == "tap:refuse" ? K::tapRefuse : K::tapAllow;
        } else if (tok == "sec:on" || tok == "sec:off") {
            s.kind = tok == "sec:on" ? K::secureOn : K::secureOff;
        } else if (tok == "tap:disable" || tok == "tap:disable-user") {
            s.kind = K::tapDisable;
            // True for the plain form, false for "disable-user"; the runner passes it on to each
            // tap.
            s.flag = tok == "tap:disable";
        } else {
            throw ScriptError("unknown step '" + tok + "'");
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace varnok::scenario
