#pragma once
// The store's JSON document reading and writing templates, apart from store/Store.h so that only
// the units that read or write a document include the JSON library.

#include "base/Json.h"
#include "store/Store.h"

#include <filesystem>
#include <string_view>

namespace varnok {

template <class T>
Loaded<T> Store::loadDocument(const std::filesystem::path& file, const DocumentKind& kind) const {
    return loadDocument<T>(file, kind, [](std::string_view text) { return decodeJson<T>(text); });
}

template <class T>
void Store::saveDocument(const T& value, const std::filesystem::path& file) const {
    saveJson(writeJson(value), file);
}

} // namespace varnok
