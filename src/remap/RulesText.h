#pragma once
// The rule list read straight from its text, without the JSON library's document in between: the
// defaults cache and "remap-rules.json" of a thousand rules spend most of their reading there.

#include "remap/RemapRule.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The list, read as decodeRulesDocument reads it; none for any text the JSON library should see:
// every error, and the rare forms (a key twice, a fraction for an integer, a flat target key the
// target object would have overridden but that does not read) whose reading is the library's to
// decide.
std::optional<std::vector<RemapRule>> readRulesText(std::string_view text);

// The rules document's reading: the direct one when it takes the text, else decodeRulesDocument,
// which reads the rest and words every error.
std::vector<RemapRule> decodeRulesText(std::string_view text);

// The bytes of the library's compact dump of the list (the defaults cache), written straight from
// the values; none when a text is not UTF-8, which only the library reports.
std::optional<std::string> rulesCompactText(const std::vector<RemapRule>& rules);

} // namespace varnok
