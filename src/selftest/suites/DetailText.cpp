/*
 * Supplies two small helpers for the suites: a printed form for lists of texts, with quotes and
 * control characters escaped, and a function that yields a fixed text.
 */
#include "selftest/suites/DetailText.h"

#include <cstdio>

namespace varnok::SelfTest {

std::string listText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        // Reading as unsigned char keeps UTF-8 bytes above 0x7f out of the c < 0x20 branch, so
        // Japanese text is copied unchanged.
        for (unsigned char c : items[i]) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c == '\r') out += "\\r";
            else if (c < 0x20) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                out += buf;
            } else out += char(c);
        }
        out += '"';
    }
    return out + "]";
}

std::function<std::string()> clipboardSubstitute() {
    return [] { return std::string("CB"); };
}

} // namespace varnok::SelfTest
