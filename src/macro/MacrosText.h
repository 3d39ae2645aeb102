#pragma once
// The macro list's file text read and written straight from the values, without the JSON library's
// document in between: at a thousand macros the document costs ten times the rest.

#include "macro/Macro.h"
#include "macro/MacroSeries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The bytes the store writes for encodeMacros (pretty, sorted keys, "/" escaped); none when a text
// is not UTF-8, which only the JSON library reports.
std::optional<std::string> macrosText(const MacroSeries& macros);

// One macro as it stands in that text: an element of the array, its lines two spaces in, no line
// break after it; none when a text is not UTF-8.
std::optional<std::string> macroElementText(const Macro& macro);

// One macro as an element of a deeper array writes it: appended to out with no indent before it,
// its members depth + 1 levels in; false when a text is not UTF-8.
bool appendMacroText(std::string& out, const Macro& macro, int depth);

// One macro as the library's compact dump of its JSON writes it (the defaults cache's element);
// none when a text is not UTF-8.
std::optional<std::string> macroCompactText(const Macro& macro);

// The list, read as decodeMacros reads it; none for any text the JSON library should see: every
// error, and the rare forms (a key twice, a fraction for an integer, very deep steps) whose reading
// is the library's to decide.
std::optional<std::vector<Macro>> readMacrosText(std::string_view text);

} // namespace varnok
