// "palettes.json": whatever reads writes back as itself, and every item summarises and checks
// itself without failing. The direct reader agrees with the JSON library's reading, drawn ids and
// all.

#include "RoundTrip.h"
#include "palette/PaletteRunner.h"
#include "palette/PalettesFile.h"
#include "palette/PalettesText.h"

namespace varnok {
namespace {

// Ids drawn for values read without one: those of their place in the file (the file's reading), or
// ones that differ between two readings (the library's own): made nil in a, and said so.
bool maskDrawnPaletteIds(std::vector<KeyPalette>& a, const std::vector<KeyPalette>& b) {
    bool drawn = false;
    auto mask = [&drawn](Uuid& id, const Uuid& other, const Uuid& placed) {
        if (id == other && id != placed) return;
        id = Uuid{};
        drawn = true;
    };
    for (std::size_t p = 0; p < a.size() && p < b.size(); ++p) {
        mask(a[p].id, b[p].id, drawnPaletteId(p));
        for (std::size_t i = 0; i < a[p].items.size() && i < b[p].items.size(); ++i)
            mask(a[p].items[i].id, b[p].items[i].id, drawnItemId(p, i));
    }
    return drawn;
}

void checkDirectPalettes(std::string_view input) {
    auto direct = readPalettesText(input);
    if (!direct) return;
    // What the direct reader takes, the library reads the same, and it draws ids where the library does.
    const bool directDrew = maskDrawnPaletteIds(direct->palettes, readPalettesText(input)->palettes);
    FUZZ_CHECK(direct->inventedIds == directDrew);
    auto reference = readJson<std::vector<KeyPalette>>(parseJson(input));
    const bool referenceDrew = maskDrawnPaletteIds(reference, readJson<std::vector<KeyPalette>>(parseJson(input)));
    FUZZ_CHECK(directDrew == referenceDrew);
    FUZZ_CHECK(direct->palettes == reference);
}

} // namespace
} // namespace varnok

VARNOK_FUZZ_TARGET(palettes_file) {
    using namespace varnok;
    varnok::checkDirectPalettes(input);
    (void)PaletteRunner::isURL(input);
    (void)PaletteRunner::expand(input, "/home/u", [](std::string_view) { return std::optional<std::string>("/home/v"); });
    (void)urlHost(input);
    auto palettes = fuzz::readAndRoundTrip<std::vector<KeyPalette>>(
        input, [](std::string_view text) { return decodePalettes(text).palettes; });
    if (!palettes) return;
    if (const auto text = palettesText(*palettes)) FUZZ_CHECK(*text == Store::encode(encodePalettes(*palettes)));
    for (const KeyPalette& p : *palettes) {
        (void)p.count();
        (void)p.showsDetail();
        for (const PaletteItem& item : p.items) {
            (void)item.summary();
            (void)item.isValid();
        }
    }
}
