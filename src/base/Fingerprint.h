#pragma once
// A 64-bit fingerprint of bytes as 16 hex digits, taken eight bytes at a time so that a stored
// text of megabytes costs about a millisecond: it tells whether a text is still the one a note
// was made with. Not a guard against anyone who means to collide it.

#include <string>
#include <string_view>

namespace varnok {

std::string fingerprint(std::string_view bytes);

} // namespace varnok
