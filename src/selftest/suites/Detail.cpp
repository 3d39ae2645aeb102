/*
 * Turns a text into a quoted form on a single line, so line breaks, tabs and other control
 * characters show up in a check's detail.
 */
#include "selftest/suites/Detail.h"

#include <cstdio>

namespace varnok::SelfTest {

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            // The cast keeps UTF-8 bytes of 0x80 and up, negative where char is signed, from being
            // escaped.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

} // namespace varnok::SelfTest
