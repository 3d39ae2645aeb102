/*
 * Reads and writes the rule list through the store: loading passes it the document's texts and a
 * decoder, saving passes it the encoded document, and the forms without a path use the store's own
 * rules file.
 */
#include "remap/RulesFile.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "remap/RulesText.h"

namespace varnok {

namespace {

DocumentKind rulesKind() {
    return {L("キーの割り当て"),
            [](const std::string& reason) { return L("キーの割り当てのファイルを読めませんでした（%@）", reason); }};
}

} // namespace

RulesLoad loadRules(const Store& store, const std::filesystem::path& file) {
    return store.loadDocument<std::vector<RemapRule>>(
        file, rulesKind(), [](std::string_view text) { return decodeRulesText(text); });
}

RulesLoad loadRules(const Store& store) { return loadRules(store, store.rulesFile()); }

void saveRules(const Store& store, const std::vector<RemapRule>& rules, const std::filesystem::path& file) {
    store.saveJson(encodeRulesDocument(rules), file);
}

void saveRules(const Store& store, const std::vector<RemapRule>& rules) { saveRules(store, rules, store.rulesFile()); }

} // namespace varnok
