/*
 * Holds in-memory pasteboards by name, from their first request until they are released.
 */
#include "platform/NamedPasteboards.h"

#include <map>

namespace varnok::platform::Pasteboards {

namespace {

std::map<std::string, std::unique_ptr<MemoryPasteboard>>& boards() {
    static std::map<std::string, std::unique_ptr<MemoryPasteboard>> all;
    return all;
}

} // namespace

Pasteboard& named(const std::string& name) {
    auto& slot = boards()[name];
    if (!slot) slot = std::make_unique<MemoryPasteboard>();
    return *slot;
}

// References that named() gave for this name dangle afterwards; an unknown name changes nothing.
void release(const std::string& name) { boards().erase(name); }

} // namespace varnok::platform::Pasteboards
