#include "palette/PalettesFile.h"

#include "base/L10n.h"

namespace varnok {

namespace {

bool lacksId(const Json& object) {
    if (!object.is_object()) return false;
    const auto it = object.find("id");
    return it == object.end() || it->is_null();
}

} // namespace

std::filesystem::path palettesFile(const Store& store, SyncMode mode) { return store.folder(mode) / palettesFileName; }

DecodedPalettes decodePalettes(std::string_view text) {
    const Json json = parseJson(text);
    DecodedPalettes out;
    out.palettes = readJson<std::vector<KeyPalette>>(json);
    // The reading succeeded, so every element is an object and "items" an array where present.
    for (const Json& palette : json) {
        if (lacksId(palette)) out.inventedIds = true;
        const auto items = palette.find("items");
        if (items == palette.end() || !items->is_array()) continue;
        for (const Json& item : *items)
            if (lacksId(item)) out.inventedIds = true;
    }
    return out;
}

Json encodePalettes(const std::vector<KeyPalette>& palettes) { return writeJson(palettes); }

PalettesLoad loadPalettes(const Store& store, const std::filesystem::path& file, bool* inventedIds) {
    bool invented = false;
    PalettesLoad result = store.loadDocument<std::vector<KeyPalette>>(
        file,
        DocumentKind{L("パレット"),
                     [](const std::string& reason) { return L("パレットのファイルを読めませんでした（%@）", reason); }},
        [&invented](std::string_view text) {
            DecodedPalettes decoded = decodePalettes(text);
            invented = decoded.inventedIds;
            return std::move(decoded.palettes);
        });
    if (inventedIds) *inventedIds = result.isLoaded() && invented;
    return result;
}

void savePalettes(const Store& store, const std::vector<KeyPalette>& palettes, const std::filesystem::path& file) {
    store.saveJson(encodePalettes(palettes), file);
}

} // namespace varnok
