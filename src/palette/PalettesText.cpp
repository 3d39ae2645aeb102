#include "palette/PalettesText.h"

#include "base/JsonText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnok {

namespace {

enum PaletteMember { paletteDetail, paletteId, paletteItems, paletteKmGroupUID, paletteName };
constexpr std::array<std::string_view, 5> kPaletteMembers{"detail", "id", "items", "kmGroupUID", "name"};

enum ItemMember { itemArrange, itemId, itemKind, itemKmMacroUID, itemMacro, itemNewWindow, itemTargets, itemText, itemTitle };
constexpr std::array<std::string_view, 9> kItemMembers{
    "arrange", "id", "kind", "kmMacroUID", "macro", "newWindow", "targets", "text", "title",
};

static_assert(std::is_sorted(kPaletteMembers.begin(), kPaletteMembers.end()) &&
              std::is_sorted(kItemMembers.begin(), kItemMembers.end()));

// Each read gives false for what it does not take; a value of null leaves the default, as the
// common reading rules do. A member seen twice is the library's to settle.
class PalettesReader {
public:
    explicit PalettesReader(std::string_view text) : c_(text) {}

    bool list(DecodedPalettes& out) {
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            // Made with an id, the value draws no random one only to drop it.
            if (!palette(out.palettes.emplace_back(KeyPalette{.id = Uuid{}}), out.inventedIds) || !c_.next(']', more))
                return false;
        }
        return c_.atEnd();
    }

private:
    static bool once(std::uint32_t& seen, int member) {
        const std::uint32_t bit = std::uint32_t(1) << member;
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    bool text(std::string& out) {
        out.clear();
        return c_.string(out);
    }
    bool uuid(Uuid& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto parsed = Uuid::parse(text);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }
    bool texts(std::vector<std::string>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!text(out.emplace_back()) || !c_.next(']', more)) return false;
        return true;
    }

    bool item(PaletteItem& i, bool& invented) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint32_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kItemMembers, hint, member)) return false;
            if (member < 0) {
                // Within the list, the palette, its items and this one.
                if (!c_.skip(4)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case itemArrange: ok = c_.boolean(i.arrange); break;
                case itemId:
                    ok = uuid(i.id);
                    hasId = true;
                    break;
                case itemKind: {
                    std::string_view name;
                    const auto kind = c_.string(name) ? caseNamed<PaletteItem::Kind>(name) : std::nullopt;
                    ok = kind.has_value();
                    if (ok) i.kind = *kind;
                    break;
                }
                case itemKmMacroUID: ok = text(i.kmMacroUID.emplace()); break;
                case itemMacro: ok = uuid(i.macro.emplace()); break;
                case itemNewWindow: ok = c_.boolean(i.newWindow); break;
                case itemTargets: ok = texts(i.targets); break;
                case itemText: ok = text(i.text); break;
                case itemTitle: ok = text(i.title); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) {
            i.id = Uuid::random();
            invented = true;
        }
        return true;
    }

    bool items(std::vector<PaletteItem>& out, bool& invented) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!item(out.emplace_back(PaletteItem{.id = Uuid{}}), invented) || !c_.next(']', more)) return false;
        return true;
    }

    bool palette(KeyPalette& p, bool& invented) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint32_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kPaletteMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(2)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case paletteDetail: ok = c_.boolean(p.detail.emplace()); break;
                case paletteId:
                    ok = uuid(p.id);
                    hasId = true;
                    break;
                case paletteItems: ok = items(p.items, invented); break;
                case paletteKmGroupUID: ok = text(p.kmGroupUID.emplace()); break;
                case paletteName: ok = text(p.name); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) {
            p.id = Uuid::random();
            invented = true;
        }
        return true;
    }

    JsonCursor c_;
};

} // namespace

std::optional<DecodedPalettes> readPalettesText(std::string_view text) {
    DecodedPalettes out;
    if (!PalettesReader(text).list(out)) return std::nullopt;
    return out;
}

} // namespace varnok
