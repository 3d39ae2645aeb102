#pragma once
// "palettes.json": every key palette of the user, in the user's order, beside the other settings of
// the current place. A palette or item without an id gets one drawn from its place in the file, the
// same at every reading and on every Mac, so that a file only read is never written back for ids.

#include "palette/KeyPalette.h"
#include "store/Store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr const char* palettesFileName = "palettes.json";

using PalettesLoad = Loaded<std::vector<KeyPalette>>;

std::filesystem::path palettesFile(const Store& store, SyncMode mode);
inline std::filesystem::path palettesFile(const Store& store) { return palettesFile(store, store.mode()); }

// The id of the palette at index in the file, or of an item at index in it, when the file gives none.
Uuid drawnPaletteId(std::size_t palette);
Uuid drawnItemId(std::size_t palette, std::size_t item);

struct DecodedPalettes {
    std::vector<KeyPalette> palettes;
    bool inventedIds = false;   // some palette or item had no id
};
// Throws JsonError.
DecodedPalettes decodePalettes(std::string_view text);
Json encodePalettes(const std::vector<KeyPalette>& palettes);
// The file's bytes, as the store writes encodePalettes (pretty, sorted keys, "/" escaped), written
// straight from the values; none when a text is not UTF-8, which only the JSON library reports.
std::optional<std::string> palettesText(const std::vector<KeyPalette>& palettes);

// inventedIds, when given, tells whether the palettes read needed new ids.
PalettesLoad loadPalettes(const Store& store, const std::filesystem::path& file, bool* inventedIds = nullptr);
// Throws the store's not-arrived error for a stub (nothing is written then), and the errors of the
// folder and the atomic write.
void savePalettes(const Store& store, const std::vector<KeyPalette>& palettes, const std::filesystem::path& file);

} // namespace varnok
