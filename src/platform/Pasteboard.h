#pragma once
// The general pasteboard: several items, each with several types of data, and a change count that
// moves whenever the contents are cleared.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok::platform {

namespace PasteboardType {
inline constexpr const char* string = "public.utf8-plain-text";
inline constexpr const char* png = "public.png";
inline constexpr const char* tiff = "public.tiff";
inline constexpr const char* fileURL = "public.file-url";
inline constexpr const char* rtf = "public.rtf";
inline constexpr const char* html = "public.html";
} // namespace PasteboardType

// One item: its types in the order it offers them, each with its bytes.
struct PasteboardItem {
    std::vector<std::pair<std::string, std::string>> types;

    const std::string* data(const std::string& type) const {
        for (const auto& [t, d] : types)
            if (t == type) return &d;
        return nullptr;
    }
    void set(const std::string& type, std::string bytes) {
        for (auto& [t, d] : types)
            if (t == type) { d = std::move(bytes); return; }
        types.emplace_back(type, std::move(bytes));
    }
    bool operator==(const PasteboardItem&) const = default;
};

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::int64_t changeCount() const = 0;
    virtual std::vector<PasteboardItem> items() const = 0;
    // Empties the pasteboard and moves the change count on; returns the new count.
    virtual std::int64_t clearContents() = 0;
    // Adds items after those already there (clear first to replace); false when refused.
    virtual bool writeItems(const std::vector<PasteboardItem>& items) = 0;
    // The plain string of the first item that has one.
    virtual std::optional<std::string> string() const = 0;
    // Puts a plain string on the first item (a new item when there is none); false when refused.
    virtual bool setString(const std::string& text) = 0;
};

} // namespace varnok::platform
