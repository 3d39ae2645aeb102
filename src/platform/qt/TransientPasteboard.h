#pragma once
// The program's own pastes on a desktop whose clipboard is the user's: every write carries the
// transient mark beside its contents, so that no clipboard history (the program's or another's)
// keeps the text pasted nor the user's contents put back after it. Reading is the clipboard's.

#include "platform/Pasteboard.h"

namespace varnok::platform {

class TransientPasteboard final : public Pasteboard {
public:
    explicit TransientPasteboard(Pasteboard& board) : board_(board) {}

    std::int64_t changeCount() const override { return board_.changeCount(); }
    std::optional<Subscription> observeChanges(std::function<void()> fn) override {
        return board_.observeChanges(std::move(fn));
    }
    std::vector<PasteboardItem> items() const override { return board_.items(); }
    std::int64_t clearContents() override { return board_.clearContents(); }
    bool writeItems(const std::vector<PasteboardItem>& items) override {
        std::vector<PasteboardItem> marked = items;
        if (marked.empty()) marked.emplace_back();
        if (!marked.front().data(PasteboardType::transient)) marked.front().set(PasteboardType::transient, {});
        return board_.writeItems(marked);
    }
    std::optional<std::string> string() const override { return board_.string(); }
    bool setString(const std::string& text) override {
        return writeItems({PasteboardItem{{{PasteboardType::string, text}}}});
    }
    std::optional<std::string> imageData() const override { return board_.imageData(); }
    std::optional<std::int32_t> ownerPid() const override { return board_.ownerPid(); }

private:
    Pasteboard& board_;
};

} // namespace varnok::platform
