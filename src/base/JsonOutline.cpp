/*
 * Reads the shape of a JSON text in one forward pass, without recursion. The element splitter
 * walks the text with one pointer, keeps the open brackets in a vector and alternates between
 * expecting a value and expecting what follows one, while small helpers each take one token or
 * return false. The depth check is separate and looser: it counts brackets outside strings and
 * checks no grammar. The elements are views into the caller's text, which must outlive them.
 */
#include "base/JsonOutline.h"

#include <cstring>
#include <utility>

namespace varnok {

namespace {

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Outline {
public:
    explicit Outline(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Good for one call, since it uses up the text. For [1, {"a":2}] the views are 1 and {"a":2};
    // an empty array gives an empty vector, as against the nullopt of a refused text.
    std::optional<std::vector<std::string_view>> elements() {
        skipSpace();
        if (p_ == end_ || *p_ != '[') return std::nullopt;
        std::vector<std::string_view> out;
        std::vector<char> open;   // the brackets around the current value
        const char* start = nullptr;
        bool wantValue = true;    // else a comma, a colon's value or a closing bracket
        while (true) {
            // A value directly inside the top-level array has just ended. This stands before
            // skipSpace so that p_ is still right behind the value and the view takes no trailing
            // space.
            if (!wantValue && open.size() == 1 && start) {
                out.emplace_back(start, static_cast<std::size_t>(p_ - start));
                start = nullptr;
            }
            skipSpace();
            if (wantValue) {
                if (p_ == end_) return std::nullopt;
                // An element starts only with one bracket open: in [1,[2,3]] the 2 and 3 are met
                // with two open, so start stays at the inner bracket until that array closes.
                if (open.size() == 1) start = p_;
                if (*p_ == '[' || *p_ == '{') {
                    const char bracket = *p_++;
                    open.push_back(bracket);
                    skipSpace();
                    if (p_ == end_ || *p_ != (bracket == '[' ? ']' : '}')) {
                        if (bracket == '{' && !key()) return std::nullopt;
                        // wantValue stays true: next comes the first element, or the value of the
                        // member whose name key has just taken.
                        continue;
                    }
                    ++p_;
                    open.pop_back();
                    if (open.empty()) return end(out);
                } else if (open.empty() || !scalar()) {
                    return std::nullopt;
                }
                wantValue = false;
                continue;
            }
            if (p_ == end_) return std::nullopt;
            const char c = *p_++;
            if (c == ',') {
                // A value must follow, so a trailing comma as in [1,] fails in scalar at the
                // bracket.
                wantValue = true;
                if (open.back() == '{' && !key()) return std::nullopt;
            } else if ((c == ']' && open.back() == '[') || (c == '}' && open.back() == '{')) {
                open.pop_back();
                if (open.empty()) return end(out);
            } else {
                return std::nullopt;
            }
        }
    }

private:
    // After the closing bracket of the top-level array: only space may follow.
    std::optional<std::vector<std::string_view>> end(std::vector<std::string_view>& out) {
        skipSpace();
        if (p_ != end_) return std::nullopt;
        // out is a reference, so without the move the vector would be copied.
        return std::move(out);
    }

    void skipSpace() {
        while (p_ != end_ && space(*p_)) ++p_;
    }

    // A member's name and its colon, space around them taken.
    bool key() {
        skipSpace();
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        skipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    bool scalar() {
        switch (*p_) {
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // p_ at the opening quote.
    bool string() {
        for (++p_; p_ != end_; ++p_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (++p_ == end_) return false;
            if (*p_ == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (++p_ == end_ || !hex(*p_)) return false;
            } else if (!std::strchr("\"\\/bfnrt", *p_) || *p_ == '\0') {
                return false;
            }
        }
        return false;
    }

    bool digits() {
        if (p_ == end_ || !digit(*p_)) return false;
        while (p_ != end_ && digit(*p_)) ++p_;
        return true;
    }

    bool number() {
        if (p_ != end_ && *p_ == '-') ++p_;
        // A leading zero stands alone: of 01 this takes the 0, and elements then meets the 1 where
        // a comma or bracket must be and refuses.
        if (p_ != end_ && *p_ == '0') ++p_;
        else if (!digits()) return false;
        if (p_ != end_ && *p_ == '.' && (++p_, !digits())) return false;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        return true;
    }

    const char* p_;
    const char* end_;
};

} // namespace

bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<std::vector<std::string_view>> jsonArrayElements(std::string_view text) { return Outline(text).elements(); }

} // namespace varnok
