/*
 * Runs a one-statement script in a single pass from left to right: an optional leading error or
 * return, then terms joined by &, then the end of the text. Reader holds the position and its
 * methods move it forward, while runSmallAppleScript turns the value into an outcome. A
 * SyntaxError thrown at any depth of the reading is caught there and becomes a failed ScriptEnd.
 */
#include "platform/virtual/VirtualAppleScript.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace varnok::platform {

namespace {

struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }
    bool done() {
        blanks();
        return at_ >= s_.size();
    }
    // A whole word: not followed by a letter, a digit or "_".
    bool word(std::string_view w) {
        blanks();
        // The position is at most the text's length, so substr does not throw; near the end it
        // gives a shorter piece, which cannot match.
        if (s_.substr(at_, w.size()) != w) return false;
        const std::size_t after = at_ + w.size();
        if (after < s_.size()) {
            const char c = s_[after];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return false;
        }
        // Only a match moves past the word, so after a failed try the caller can test for
        // something else at the same place.
        at_ = after;
        return true;
    }
    std::string expression() {
        std::string value = term();
        for (;;) {
            blanks();
            if (at_ >= s_.size() || s_[at_] != '&') return value;
            ++at_;
            value += term();
        }
    }

private:
    std::string term() {
        blanks();
        if (word("return")) return "\r";
        if (at_ >= s_.size() || s_[at_] != '"') throw SyntaxError("syntax error: A string was expected.");
        ++at_;
        std::string out;
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) break;
            const char e = s_[at_++];
            if (e != '"' && e != '\\') throw SyntaxError("syntax error: An unknown escape was found.");
            out += e;
        }
        // Also reached when a backslash is the last character, as the break above leaves the loop.
        throw SyntaxError("syntax error: A string was not closed.");
    }

    // A view, not a copy: the script's text must outlive the reader.
    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace

ScriptEnd runSmallAppleScript(std::string_view source) {
    ScriptEnd end;
    end.available = true;
    try {
        Reader r(source);
        const bool raise = r.word("error");
        // Takes the statement word only; a second return is then read by term() as the constant,
        // so "return return" gives a carriage return.
        if (!raise) (void)r.word("return");
        const std::string value = r.expression();
        // Without this check, text after a complete expression would be ignored and the script
        // would succeed.
        if (!r.done()) throw SyntaxError("syntax error: Expected end of line.");
        if (raise) {
            end.errorLine = "execution error: " + value + " (-2700)";
            end.status = 1;
            return end;
        }
        end.ok = true;
        end.output = value + "\n";
    } catch (const SyntaxError& e) {
        end.errorLine = e.what();
        end.status = 1;
    }
    return end;
}

} // namespace varnok::platform
