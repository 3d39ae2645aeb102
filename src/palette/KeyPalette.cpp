/*
 * Holds the logic behind palette items and palettes: their factories, the one-line summary, the
 * check before saving, and the tables that map their fields to JSON. The summary of an open item
 * relies on urlHost(), which in turn accepts only text that passes formsURL(). The functions work
 * on their arguments and the values themselves and keep no shared state, so they can be called in
 * any order.
 */
#include "palette/KeyPalette.h"

#include "base/JsonFields.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "palette/PaletteRunner.h"
#include "remap/RemapTarget.h"

#include <algorithm>
#include <cctype>

namespace varnok {

// The id keeps its random default, so two items made from equal arguments still differ under ==.
PaletteItem PaletteItem::make(Kind kind, std::string title, std::string text, std::vector<std::string> targets) {
    PaletteItem item;
    item.kind = kind;
    item.title = std::move(title);
    item.text = std::move(text);
    item.targets = std::move(targets);
    return item;
}

std::string label(PaletteItem::Kind kind) {
    switch (kind) {
    case PaletteItem::Kind::text: return L("文字を入れる");
    case PaletteItem::Kind::open: return L("開く");
    case PaletteItem::Kind::macro: return L("マクロ");
    case PaletteItem::Kind::header: return L("見出し");
    }
    return {};
}

namespace {

constexpr std::size_t kSummaryLength = 40;

// The cast matters for bytes of UTF-8 text: where char is signed they are negative, which
// isxdigit() does not accept.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

bool formsURL(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Rejects blanks and control characters. Bytes from 0x80 up pass, so an address written
        // with Japanese letters still counts as a URL.
        if (c <= 0x20 || c == 0x7F) return false;
        if (std::string_view("\"<>\\^`{|}").find(char(c)) != std::string_view::npos) return false;
        // Two more characters must follow the "%". In "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so it fails before reading past the end; "a%41" passes.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
    }
    return true;
}

// Narrows the text step by step: scheme, then authority, then host. With the authority "u@h:80",
// dropping the user part leaves "h:80" and dropping the port leaves "h". The result keeps its
// letter case and its escapes.
std::optional<std::string> urlHost(std::string_view text) {
    if (!formsURL(text)) return std::nullopt;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    // An address such as a mail link has a scheme but no "//", hence no host.
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Searches from the end, so an "@" inside the user part does not end up in the host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // Brackets are handled before the port, because an IPv6 host holds colons itself: "[::1]:80"
    // gives "::1", while cutting at the first colon would leave "[".
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(1, close - 1);
    } else if (const auto port = host.find(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::string PaletteItem::summary() const {
    switch (kind) {
    case Kind::text: {
        std::string line = text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        // Counts whole visible characters, not bytes, so Japanese text and emoji are not cut in
        // the middle. A line of 40 stays as it is; one of 41 becomes its first 40 and the
        // ellipsis.
        if (graphemeCount(line) > kSummaryLength) return graphemePrefix(line, kSummaryLength) + "…";
        return line;
    }
    case Kind::open: {
        if (targets.empty()) return L("（開くものがありません）");
        const std::string& first = targets.front();
        std::string name;
        // A URL without a host is shown whole instead of as an empty name.
        if (PaletteRunner::isURL(first)) name = urlHost(first).value_or(first);
        else name = lastPathComponent(first);
        if (targets.size() == 1) return name;
        // Counts the targets besides the one named: three targets give the first name and 2 more.
        // The size is at least 2 here, so the subtraction cannot wrap.
        return L("%@ ほか %@件", name, std::to_string(targets.size() - 1));
    }
    case Kind::macro: return L("マクロ「%@」", TargetNames::macroName(macro));
    case Kind::header: return {};
    }
    return {};
}

bool PaletteItem::isValid() const {
    // Tested before the title, so a header may have an empty one and serve as a bare divider.
    if (kind == Kind::header) return true;
    if (title.empty()) return false;
    switch (kind) {
    case Kind::text: return !text.empty();
    case Kind::open:
        // One blank target is enough to refuse the whole item, even when the others are filled in.
        return !targets.empty() &&
               std::none_of(targets.begin(), targets.end(), [](const std::string& t) { return trimSpaces(t).empty(); });
    case Kind::macro: return macro.has_value();
    case Kind::header: return true;
    }
    return false;
}

KeyPalette KeyPalette::make(std::string name, std::vector<PaletteItem> items) {
    KeyPalette palette;
    palette.name = std::move(name);
    palette.items = std::move(items);
    return palette;
}

std::size_t KeyPalette::count() const {
    return std::size_t(std::count_if(items.begin(), items.end(),
                                     [](const PaletteItem& i) { return i.kind != PaletteItem::Kind::header; }));
}

bool KeyPalette::showsDetail() const {
    // Tests whether a choice was made, not what it is: a stored false hides the column even when
    // the palette has text items.
    if (detail) return *detail;
    return std::any_of(items.begin(), items.end(), [](const PaletteItem& i) { return i.kind == PaletteItem::Kind::text; });
}

namespace {

// The quoted keys are the stored format. Renaming one makes the value in existing files look
// missing, so it would quietly fall back to its default.
constexpr auto kItemFields = jsonFields(
    idField("id", &PaletteItem::id),
    field("kind", &PaletteItem::kind),
    field("title", &PaletteItem::title),
    field("text", &PaletteItem::text),
    field("targets", &PaletteItem::targets),
    field("kmMacroUID", &PaletteItem::kmMacroUID),
    field("newWindow", &PaletteItem::newWindow),
    field("arrange", &PaletteItem::arrange),
    field("macro", &PaletteItem::macro));

constexpr auto kPaletteFields = jsonFields(
    idField("id", &KeyPalette::id),
    field("name", &KeyPalette::name),
    field("items", &KeyPalette::items),
    field("kmGroupUID", &KeyPalette::kmGroupUID),
    field("detail", &KeyPalette::detail));

} // namespace

PaletteItem JsonTraits<PaletteItem>::read(const JsonValue& v) { return kItemFields.read(v); }

Json JsonTraits<PaletteItem>::write(const PaletteItem& i) { return kItemFields.write(i); }

KeyPalette JsonTraits<KeyPalette>::read(const JsonValue& v) { return kPaletteFields.read(v); }

Json JsonTraits<KeyPalette>::write(const KeyPalette& p) { return kPaletteFields.write(p); }

} // namespace varnok
