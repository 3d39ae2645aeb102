#pragma once
// The palette list read straight from its text, without the JSON library's document in between: the
// model's cache of two hundred palettes costs ten times more through the document.

#include "palette/PalettesFile.h"

#include <optional>
#include <string_view>

namespace varnok {

// The list and whether it drew ids, as decodePalettes reads them; none for any text the JSON
// library should see: every error, and the rare forms (a key twice, very deep unknown values) whose
// reading is the library's to decide.
std::optional<DecodedPalettes> readPalettesText(std::string_view text);

} // namespace varnok
