/*
 * Reads a palette list in one pass over its text. The outer list hands its entries to palette,
 * which hands the entries of its items to item, and the running indexes go down with them. An
 * entry without an id gets one drawn from those indexes, and one flag in the result tells that
 * this happened somewhere. A false from an inner reader is passed up and ends in no result for the
 * caller.
 */
#include "palette/PalettesText.h"

#include "base/JsonReader.h"

#include <algorithm>
#include <array>

namespace varnok {

namespace {

// The reader's switch takes these values for positions in kPaletteMembers, so both stay in the
// same order. A new member goes at its alphabetical place in both.
enum PaletteMember { paletteDetail, paletteId, paletteItems, paletteKmGroupUID, paletteName };
constexpr std::array<std::string_view, 5> kPaletteMembers{"detail", "id", "items", "kmGroupUID", "name"};

enum ItemMember { itemArrange, itemId, itemKind, itemKmMacroUID, itemMacro, itemNewWindow, itemTargets, itemText, itemTitle };
constexpr std::array<std::string_view, 9> kItemMembers{
    "arrange", "id", "kind", "kmMacroUID", "macro", "newWindow", "targets", "text", "title",
};

// A name put in out of order stops the build here.
static_assert(std::is_sorted(kPaletteMembers.begin(), kPaletteMembers.end()) &&
              std::is_sorted(kItemMembers.begin(), kItemMembers.end()));

class PalettesReader : public JsonReader {
public:
    using JsonReader::JsonReader;

    bool item(PaletteItem& i, std::size_t palette, std::size_t index, bool& invented) {
        // Within the list, the palette, its items and this one.
        bool drew = false;
        const bool read = identified(kItemMembers, 4, itemId, i.id, drew, [&](int member) {
            switch (member) {
            case itemArrange: return boolean(i.arrange);
            case itemId: return uuid(i.id);
            case itemKind: return named(i.kind);
            // emplace makes the optional present before its value is read; an item without the
            // member keeps it empty.
            case itemKmMacroUID: return text(i.kmMacroUID.emplace());
            case itemMacro: return uuid(i.macro.emplace());
            case itemNewWindow: return boolean(i.newWindow);
            case itemTargets: return texts(i.targets);
            case itemText: return text(i.text);
            case itemTitle: return text(i.title);
            default: return false;
            }
        });
        if (read && drew) {
            invented = true;
            i.id = drawnItemId(palette, index);
        }
        return read;
    }

    bool palette(KeyPalette& p, std::size_t index, bool& invented) {
        bool drew = false;
        std::size_t items = 0;
        const bool read = identified(kPaletteMembers, 2, paletteId, p.id, drew, [&](int member) {
            switch (member) {
            case paletteDetail: return boolean(p.detail.emplace());
            case paletteId: return uuid(p.id);
            case paletteItems:
                items = 0;
                // The index is passed before it is raised: the first item of a palette gets 0, the
                // second 1, as drawnItemId counts them.
                return list(p.items, [&](PaletteItem& i) { return item(i, index, items++, invented); }, Uuid{});
            case paletteKmGroupUID: return text(p.kmGroupUID.emplace());
            case paletteName: return text(p.name);
            default: return false;
            }
        });
        if (read && drew) {
            invented = true;
            p.id = drawnPaletteId(index);
        }
        return read;
    }

    bool read(DecodedPalettes& out) {
        std::size_t index = 0;
        return list(out.palettes, [&](KeyPalette& p) { return palette(p, index++, out.inventedIds); }, Uuid{});
    }
};

} // namespace

std::optional<DecodedPalettes> readPalettesText(std::string_view text) {
    return readJsonText<&PalettesReader::read>(text);
}

} // namespace varnok
