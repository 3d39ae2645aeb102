#pragma once
// A key palette: a named list of items that a key pops up beside the pointer. An item pastes a text,
// opens web pages, files, folders and applications, runs a macro, or heads a section of the list.
// Plain values; their one lenient JSON form serves "palettes.json", the model's cache and the backup:
// missing or null keys take their defaults, a present value of the wrong type fails the document.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Uuid.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct PaletteItem {
    enum class Kind { text, open, macro, header };
    static constexpr std::array<Kind, 4> allKinds{Kind::text, Kind::open, Kind::macro, Kind::header};

    Uuid id = Uuid::random();
    Kind kind = Kind::text;
    std::string title;
    std::string text;                  // text items; may hold date placeholders
    std::vector<std::string> targets;  // open items: web addresses and paths ("~" the home folder)
    std::optional<std::string> kmMacroUID;
    bool newWindow = false;            // open items: web pages in a new browser window
    bool arrange = false;              // open items: place the windows they open
    std::optional<Uuid> macro;         // macro items

    static PaletteItem make(Kind kind = Kind::text, std::string title = {}, std::string text = {},
                            std::vector<std::string> targets = {});

    // One line for lists: the text cut at 40 characters, the first target's host or name, the macro.
    std::string summary() const;
    // Whether the editor may save it.
    bool isValid() const;

    bool operator==(const PaletteItem&) const = default;
};

std::string label(PaletteItem::Kind kind);

struct KeyPalette {
    Uuid id = Uuid::random();
    std::string name;
    std::vector<PaletteItem> items;
    std::optional<std::string> kmGroupUID;
    // Whether the panel shows the detail column; none: it does when the palette has a text item.
    std::optional<bool> detail;

    static KeyPalette make(std::string name, std::vector<PaletteItem> items = {});

    // The items that are not headers.
    std::size_t count() const;
    bool showsDetail() const;

    bool operator==(const KeyPalette&) const = default;
};

// The request that opens the item editor of the palette pane; it is known by its item's id.
struct PaletteEdit {
    PaletteItem item;
    Uuid palette;
    bool isNew = false;

    const Uuid& id() const { return item.id; }

    bool operator==(const PaletteEdit&) const = default;
};

// The host of a web address as written, when the text forms a URL that has one.
std::optional<std::string> urlHost(std::string_view text);
// Whether the text forms a URL at all: no blanks, controls or characters a URL never holds, and
// every "%" followed by two hexadecimal digits.
bool formsURL(std::string_view text);

template <>
struct EnumCases<PaletteItem::Kind> {
    using K = PaletteItem::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 4> cases{{
        {K::text, "text"}, {K::open, "open"}, {K::macro, "macro"}, {K::header, "header"},
    }};
};

template <>
struct JsonTraits<PaletteItem> {
    static PaletteItem read(const JsonValue& v);
    static Json write(const PaletteItem& item);
};

template <>
struct JsonTraits<KeyPalette> {
    static KeyPalette read(const JsonValue& v);
    static Json write(const KeyPalette& palette);
};

} // namespace varnok
