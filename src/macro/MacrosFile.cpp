#include "macro/MacrosFile.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "macro/MacrosText.h"

namespace varnok {

std::filesystem::path macrosFile(const Store& store, SyncMode mode) { return store.folder(mode) / macrosFileName; }

std::vector<Macro> decodeMacros(std::string_view text) {
    // The direct reading takes the usual file; the library reads the rest and words every error.
    if (auto direct = readMacrosText(text)) return std::move(*direct);
    return decodeJson<std::vector<Macro>>(text);
}

Json encodeMacros(const std::vector<Macro>& macros) { return writeJson(macros); }

MacrosLoad loadMacros(const Store& store, const std::filesystem::path& file) {
    static const DocumentKind kind{"マクロ", [](const std::string& reason) {
                                       return L("マクロのファイルを読めませんでした（%@）", reason);
                                   }};
    return store.loadDocument<std::vector<Macro>>(file, DocumentKind{L(kind.name.c_str()), kind.unreadable}, decodeMacros);
}

void saveMacros(const Store& store, const MacroSeries& macros, const std::filesystem::path& file) {
    // Text that is not UTF-8 takes the document's way, whose JSON library refuses it.
    if (auto text = macrosText(macros)) store.saveEncoded(*text, file);
    else store.saveJson(encodeMacros(macros.toVector()), file);
}

} // namespace varnok
