#pragma once
// Pasteboards of the program's own, known by name and held in memory on every backend: never the
// user's clipboard, never seen by another program. Main thread only.

#include "platform/Pasteboard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

class MemoryPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return count_; }
    std::vector<PasteboardItem> items() const override { return items_; }
    std::int64_t clearContents() override {
        items_.clear();
        return ++count_;
    }
    bool writeItems(const std::vector<PasteboardItem>& items) override {
        items_.insert(items_.end(), items.begin(), items.end());
        return true;
    }
    std::optional<std::string> string() const override {
        for (const PasteboardItem& item : items_)
            if (const std::string* s = item.data(PasteboardType::string)) return *s;
        return std::nullopt;
    }
    bool setString(const std::string& text) override {
        if (items_.empty()) items_.emplace_back();
        items_.front().set(PasteboardType::string, text);
        return true;
    }

private:
    std::vector<PasteboardItem> items_;
    std::int64_t count_ = 0;
};

namespace Pasteboards {
// The one pasteboard of that name, made empty at its first use.
Pasteboard& named(const std::string& name);
// Lets it go; the next named() of the name gives a new, empty one.
void release(const std::string& name);
} // namespace Pasteboards

} // namespace varnok::platform
