#pragma once
// "macros.json": every macro of the user, in the model's order, beside the other settings of the
// current place. Read leniently about missing keys and strictly about present ones: one bad value
// fails the whole file.

#include "macro/Macro.h"
#include "macro/MacroSeries.h"
#include "store/Store.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr const char* macrosFileName = "macros.json";

using MacrosLoad = Loaded<std::vector<Macro>>;

std::filesystem::path macrosFile(const Store& store, SyncMode mode);
inline std::filesystem::path macrosFile(const Store& store) { return macrosFile(store, store.mode()); }
// The folder of the macros file: drafts and the run log live in it.
inline std::filesystem::path macroDataFolder(const Store& store) { return store.folder(); }

// Throws JsonError.
std::vector<Macro> decodeMacros(std::string_view text);
Json encodeMacros(const std::vector<Macro>& macros);

MacrosLoad loadMacros(const Store& store, const std::filesystem::path& file);
// Throws the store's not-arrived error for a stub, and the errors of folder and atomic write.
void saveMacros(const Store& store, const MacroSeries& macros, const std::filesystem::path& file);

} // namespace varnok
