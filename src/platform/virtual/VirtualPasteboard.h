#pragma once
// The simulated general pasteboard.

#include "platform/Pasteboard.h"

namespace varnok::platform {

class VirtualPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return changeCount_; }
    std::vector<PasteboardItem> items() const override { return items_; }
    std::int64_t clearContents() override;
    bool writeItems(const std::vector<PasteboardItem>& items) override;
    std::optional<std::string> string() const override;
    bool setString(const std::string& text) override;

    // Another application copying: replaces the contents in one change.
    void copyFromOtherApp(std::vector<PasteboardItem> items);
    // While refused, writes fail and leave the contents as they are.
    bool refuseWrites = false;

private:
    std::int64_t changeCount_ = 1;
    std::vector<PasteboardItem> items_;
};

} // namespace varnok::platform
