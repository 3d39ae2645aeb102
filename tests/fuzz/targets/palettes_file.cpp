// "palettes.json": whatever reads writes back as itself, and every item summarises and checks
// itself without failing.

#include "RoundTrip.h"
#include "palette/PaletteRunner.h"
#include "palette/PalettesFile.h"

VARNOK_FUZZ_TARGET(palettes_file) {
    using namespace varnok;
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
