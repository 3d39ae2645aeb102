/*
 * Reads and writes the palettes document. Loading goes through the store to decodePalettes, which
 * tries the direct reader first and the JSON library second, then gives palettes and items without
 * an id one drawn from their place in the file. Saving writes the text straight from the values
 * with Writer and falls back to the JSON library when that text is not valid. The two ways of
 * writing must agree on the fields, as either may produce the file.
 */
#include "palette/PalettesFile.h"

#include "base/Fingerprint.h"

#include <array>

#include "base/Json.h"
#include "base/JsonText.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "palette/PalettesText.h"

namespace varnok {

namespace {

// A null id counts as missing. An id that is present in another form is left to the reading, and a
// value that is no object has no id to lack.
bool lacksId(const Json& object) {
    if (!object.is_object()) return false;
    const auto it = object.find("id");
    return it == object.end() || it->is_null();
}

// A palette list in the form the store gives a document.
class Writer : public JsonTextWriter {
public:
    // The keys are written in alphabetical order, so a new field belongs at its sorted place here
    // as well as in the JSON form. The caller has already indented the opening brace; depth is
    // that brace's level.
    void item(const PaletteItem& i, int depth) {
        out += "{\n";
        key(depth + 1, "arrange", true);
        boolean(i.arrange);
        key(depth + 1, "id", false);
        string(i.id.string());
        key(depth + 1, "kind", false);
        string(caseName(i.kind));
        // An absent value leaves its key out altogether instead of writing null.
        if (i.kmMacroUID) {
            key(depth + 1, "kmMacroUID", false);
            string(*i.kmMacroUID);
        }
        if (i.macro) {
            key(depth + 1, "macro", false);
            string(i.macro->string());
        }
        key(depth + 1, "newWindow", false);
        boolean(i.newWindow);
        key(depth + 1, "targets", false);
        strings(i.targets, depth + 1);
        key(depth + 1, "text", false);
        string(i.text);
        key(depth + 1, "title", false);
        string(i.title);
        out += '\n';
        indent(depth);
        out += '}';
    }
    void palette(const KeyPalette& p, int depth) {
        out += "{\n";
        // "detail" sorts first but may be absent, so "id" has to know whether it opens the object.
        bool first = true;
        if (p.detail) {
            key(depth + 1, "detail", first);
            boolean(*p.detail);
            first = false;
        }
        key(depth + 1, "id", first);
        string(p.id.string());
        key(depth + 1, "items", false);
        if (p.items.empty()) {
            out += "[]";
        } else {
            out += "[\n";
            for (std::size_t i = 0; i < p.items.size(); ++i) {
                if (i) out += ",\n";
                // For a palette at depth 1, its keys stand at 2, each item's brace at 3 and the
                // item's keys at 4.
                indent(depth + 2);
                item(p.items[i], depth + 2);
            }
            out += '\n';
            indent(depth + 1);
            out += ']';
        }
        if (p.kmGroupUID) {
            key(depth + 1, "kmGroupUID", false);
            string(*p.kmGroupUID);
        }
        key(depth + 1, "name", false);
        string(p.name);
        out += '\n';
        indent(depth);
        out += '}';
    }
};

} // namespace

std::optional<std::string> palettesText(const std::vector<KeyPalette>& palettes) {
    Writer w;
    // Room for 4096 bytes a palette spares most regrowing; a longer text still grows as needed.
    w.out.reserve(palettes.size() * 4096);
    if (palettes.empty()) {
        w.out = "[]";
    } else {
        w.out += "[\n";
        for (std::size_t i = 0; i < palettes.size(); ++i) {
            if (i) w.out += ",\n";
            w.indent(1);
            w.palette(palettes[i], 1);
        }
        w.out += "\n]";
    }
    w.out += '\n';
    if (!w.valid) return std::nullopt;
    // A member of a local is not moved on return by itself, so without std::move the whole text
    // would be copied.
    return std::move(w.out);
}

std::filesystem::path palettesFile(const Store& store, SyncMode mode) { return store.folder(mode) / palettesFileName; }

namespace {

// Version 8 (the form of one's own making) from the fingerprint of a text naming the place.
Uuid drawnId(const std::string& place) {
    // Sixteen bytes need 32 hex digits, so a second fingerprint, of the place with "#" added, is
    // joined to the first.
    const std::string hex = fingerprint(place) + fingerprint(place + "#");
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    // The upper half of byte 6 holds the version: 0x3C becomes 0x8C.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);
    // The top two bits of byte 8 hold the variant, binary 10: 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

} // namespace

// The id depends on this wording and the index alone, so reading the same file again gives the
// same id. A change to the wording would change the ids of every file that lacks them.
Uuid drawnPaletteId(std::size_t palette) { return drawnId("palettes.json palette " + std::to_string(palette)); }

// The palette's index is part of the text, so the first items of two palettes get different ids.
// Moving an item in a file without ids changes its id.
Uuid drawnItemId(std::size_t palette, std::size_t item) {
    return drawnId("palettes.json palette " + std::to_string(palette) + " item " + std::to_string(item));
}

DecodedPalettes decodePalettes(std::string_view text) {
    // The direct reading takes the usual list; the library reads the rest and words every error.
    if (auto direct = readPalettesText(text)) return std::move(*direct);
    const Json json = parseJson(text);
    DecodedPalettes out;
    out.palettes = readJson<std::vector<KeyPalette>>(json);
    // The reading succeeded, so every element is an object and "items" an array where present.
    for (std::size_t p = 0; p < json.size() && p < out.palettes.size(); ++p) {
        // Elements are matched by index: the JSON still shows which ids were absent, which the
        // decoded values no longer tell.
        const Json& palette = json[p];
        if (lacksId(palette)) {
            out.inventedIds = true;
            out.palettes[p].id = drawnPaletteId(p);
        }
        const auto items = palette.find("items");
        // A palette without an items array has no items to give ids to.
        if (items == palette.end() || !items->is_array()) continue;
        for (std::size_t i = 0; i < items->size() && i < out.palettes[p].items.size(); ++i)
            if (lacksId((*items)[i])) {
                out.inventedIds = true;
                out.palettes[p].items[i].id = drawnItemId(p, i);
            }
    }
    return out;
}

Json encodePalettes(const std::vector<KeyPalette>& palettes) { return writeJson(palettes); }

PalettesLoad loadPalettes(const Store& store, const std::filesystem::path& file, bool* inventedIds) {
    bool invented = false;
    // The reading function reports back through invented, because its return value can carry only
    // the palettes.
    PalettesLoad result = store.loadDocument<std::vector<KeyPalette>>(
        file,
        DocumentKind{L("パレット"),
                     [](const std::string& reason) { return L("パレットのファイルを読めませんでした（%@）", reason); }},
        [&invented](std::string_view text) {
            DecodedPalettes decoded = decodePalettes(text);
            invented = decoded.inventedIds;
            return std::move(decoded.palettes);
        });
    // A caller's flag is written in either case, and is true only when the load as a whole
    // succeeded. Null means the caller does not ask.
    if (inventedIds) *inventedIds = result.isLoaded() && invented;
    return result;
}

void savePalettes(const Store& store, const std::vector<KeyPalette>& palettes, const std::filesystem::path& file) {
    // Every change writes the whole list on the main thread: the values go straight to text. Text
    // that is not UTF-8 takes the document's way, whose JSON library refuses it.
    if (auto text = palettesText(palettes)) store.saveEncoded(*text, file);
    else store.saveJson(encodePalettes(palettes), file);
}

} // namespace varnok
