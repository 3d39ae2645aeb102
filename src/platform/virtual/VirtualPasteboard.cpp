/*
 * Keeps pasteboard items in memory beside a change count that rises only when contents are
 * cleared. Adding items or setting text leaves the count alone, so clearing the fresh board
 * returns 2 and a following write keeps it at 2.
 */
#include "platform/virtual/VirtualPasteboard.h"

namespace varnok::platform {

std::int64_t VirtualPasteboard::clearContents() {
    items_.clear();
    return ++changeCount_;
}

bool VirtualPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    if (refuseWrites) return false;
    items_.insert(items_.end(), items.begin(), items.end());
    return true;
}

std::optional<std::string> VirtualPasteboard::string() const {
    for (const auto& item : items_)
        if (const std::string* s = item.data(PasteboardType::string)) return *s;
    return std::nullopt;
}

bool VirtualPasteboard::setString(const std::string& text) {
    if (refuseWrites) return false;
    if (items_.empty()) items_.emplace_back();
    items_.front().set(PasteboardType::string, text);
    return true;
}

// Works even while refuseWrites is set, because it bypasses writeItems and assigns directly.
void VirtualPasteboard::copyFromOtherApp(std::vector<PasteboardItem> items) {
    clearContents();
    items_ = std::move(items);
}

} // namespace varnok::platform
