#pragma once
// Comparing the dot-separated version strings of the update feed, and joining two sentences of its
// messages.

#include <string>
#include <string_view>

namespace varnok::UpdatePrompt {

// True when a is newer than b. Empty pieces are dropped and a piece that is no plain decimal number
// (a suffix, a blank, one too long for 64 bits) counts as 0, so "2.1b" is 2.0 and "1.2" equals "1.2.0".
bool isNewer(std::string_view a, std::string_view b);

// b after a: directly after a full-width sentence mark, else after one blank; b alone when a is empty.
std::string join(std::string_view a, std::string_view b);

} // namespace varnok::UpdatePrompt
