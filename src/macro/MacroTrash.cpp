#include "macro/MacroTrash.h"

#include "base/FileMove.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "macro/MacrosFile.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace varnok {

namespace fs = std::filesystem;

template <>
struct JsonTraits<PaletteSlot> {
    static PaletteSlot read(const JsonValue& v) {
        PaletteSlot s;
        s.palette = v.required<Uuid>("palette");
        s.index = v.required<std::int64_t>("index");
        s.item = v.required<PaletteItem>("item");
        return s;
    }
    static Json write(const PaletteSlot& s) {
        Json o = Json::object();
        o["palette"] = writeJson(s.palette);
        o["index"] = s.index;
        o["item"] = writeJson(s.item);
        return o;
    }
};

namespace {

bool runsMacro(const RemapRule& rule, const Uuid& id) {
    return rule.target.kind == RemapTargetKind::macro && rule.target.macro == id;
}

bool itemRunsMacro(const PaletteItem& item, const Uuid& id) {
    return item.kind == PaletteItem::Kind::macro && item.macro == id;
}

// Only the form the program writes: another zone or a fraction is not this file's date.
std::optional<TimePoint> strictDate(const std::string& text) {
    const auto t = parseIsoDate(text);
    if (!t || isoDate(*t) != text) return std::nullopt;
    return t;
}

TrashedMacro readEntry(const JsonValue& v) {
    v.requireObject();
    TrashedMacro e;
    e.macro = v.required<Macro>("macro");
    const auto at = strictDate(v.required<std::string>("deletedAt"));
    if (!at) v.fail("deletedAt の日時の形が違います");
    e.deletedAt = *at;
    e.machine = v.required<std::string>("machine");
    e.rules = v.get<std::vector<RemapRule>>("rules", {});
    e.paletteItems = v.get<std::vector<PaletteSlot>>("paletteItems", {});
    return e;
}

Json writeEntry(const TrashedMacro& e) {
    Json o = Json::object();
    o["macro"] = writeJson(e.macro);
    o["deletedAt"] = isoDate(e.deletedAt);
    o["machine"] = e.machine;
    o["rules"] = writeJson(e.rules);
    o["paletteItems"] = writeJson(e.paletteItems);
    return o;
}

std::size_t clampedIndex(std::int64_t index, std::size_t count) {
    if (index < 0) return 0;
    return static_cast<std::uint64_t>(index) > count ? count : static_cast<std::size_t>(index);
}

fs::path trashAsideName(const fs::path& file) {
    fs::path aside = file;
    aside += ".damaged";
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
    }
    return aside;
}

using EntryIndex = std::unordered_map<Uuid, const TrashedMacro*>;

EntryIndex indexed(const std::vector<TrashedMacro>& list) {
    EntryIndex out;
    out.reserve(list.size());
    for (const auto& e : list) out.emplace(e.id(), &e);   // a hand-edited file's second copy is not looked at
    return out;
}

const TrashedMacro* found(const EntryIndex& index, const Uuid& id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

} // namespace

namespace MacroTrash {

fs::path file(const Store& store) { return macroDataFolder(store) / fileName; }

std::optional<TrashedMacro> take(const Uuid& macro, std::vector<Macro>& macros, std::vector<RemapRule>& rules,
                                 std::vector<KeyPalette>& palettes, const std::string& machine, TimePoint now) {
    auto it = std::find_if(macros.begin(), macros.end(), [&](const Macro& m) { return m.id == macro; });
    if (it == macros.end()) return std::nullopt;
    TrashedMacro entry;
    entry.macro = std::move(*it);
    macros.erase(it);
    entry.deletedAt = std::floor(now);   // the file keeps whole seconds
    entry.machine = machine;
    for (const auto& r : rules)
        if (runsMacro(r, macro)) entry.rules.push_back(r);
    std::erase_if(rules, [&](const RemapRule& r) { return runsMacro(r, macro); });
    for (auto& p : palettes) {
        for (std::size_t i = 0; i < p.items.size(); ++i)
            if (itemRunsMacro(p.items[i], macro))
                entry.paletteItems.push_back(PaletteSlot{p.id, static_cast<std::int64_t>(i), p.items[i]});
        std::erase_if(p.items, [&](const PaletteItem& item) { return itemRunsMacro(item, macro); });
    }
    return entry;
}

void putBack(const TrashedMacro& entry, std::vector<Macro>& macros, std::vector<RemapRule>& rules,
             std::vector<KeyPalette>& palettes, std::optional<std::int64_t> at) {
    const bool present = std::any_of(macros.begin(), macros.end(), [&](const Macro& m) { return m.id == entry.id(); });
    if (!present) {
        const std::size_t place = at ? clampedIndex(*at, macros.size()) : macros.size();
        macros.insert(macros.begin() + static_cast<std::ptrdiff_t>(place), entry.macro);
    }
    for (const auto& r : entry.rules) {
        if (std::none_of(rules.begin(), rules.end(), [&](const RemapRule& x) { return x.id == r.id; })) rules.push_back(r);
    }
    std::vector<const PaletteSlot*> slots;
    slots.reserve(entry.paletteItems.size());
    for (const auto& s : entry.paletteItems) slots.push_back(&s);
    std::stable_sort(slots.begin(), slots.end(), [](const PaletteSlot* a, const PaletteSlot* b) { return a->index < b->index; });
    for (const PaletteSlot* s : slots) {
        auto p = std::find_if(palettes.begin(), palettes.end(), [&](const KeyPalette& k) { return k.id == s->palette; });
        if (p == palettes.end()) continue;
        auto& items = p->items;
        if (std::any_of(items.begin(), items.end(), [&](const PaletteItem& i) { return i.id == s->item.id; })) continue;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(clampedIndex(s->index, items.size())), s->item);
    }
}

std::vector<TrashedMacro> purge(const std::vector<TrashedMacro>& entries, TimePoint now, int days) {
    const double limit = static_cast<double>(days) * 86400.0;
    std::vector<TrashedMacro> out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        if (now - e.deletedAt < limit) out.push_back(e);
    return out;
}

std::vector<TrashedMacro> merge(const std::vector<TrashedMacro>& base, const std::vector<TrashedMacro>& mine,
                                const std::vector<TrashedMacro>& theirs) {
    const EntryIndex b = indexed(base), m = indexed(mine), t = indexed(theirs);
    std::vector<TrashedMacro> out;
    out.reserve(mine.size() + theirs.size());
    std::unordered_set<Uuid> seen;
    seen.reserve(mine.size() + theirs.size());
    auto decide = [&](const Uuid& id) {
        if (!seen.insert(id).second) return;
        const TrashedMacro* was = found(b, id);
        const TrashedMacro* here = found(m, id);
        const TrashedMacro* there = found(t, id);
        if (here && there) {
            out.push_back(there->deletedAt > here->deletedAt ? *there : *here);
        } else if (here) {
            if (!was || !(*was == *here)) out.push_back(*here);   // removed there unless changed here since
        } else if (there) {
            if (!was || !(*was == *there)) out.push_back(*there);
        }
    };
    for (const auto& e : mine) decide(e.id());
    for (const auto& e : theirs) decide(e.id());
    // Ties by id, so that every Mac comes to the same order.
    std::sort(out.begin(), out.end(), [](const TrashedMacro& x, const TrashedMacro& y) {
        return x.deletedAt != y.deletedAt ? x.deletedAt > y.deletedAt : x.id() < y.id();
    });
    return out;
}

TrashContent decode(std::string_view text) {
    const Json document = parseJson(text);
    const JsonValue root(document);
    root.requireArray();
    TrashContent out;
    out.entries.reserve(document.size());
    for (const Json& element : document) {
        try {
            out.entries.push_back(readEntry(JsonValue::untracked(element)));
        } catch (const JsonError&) {
            out.unread.push_back(element.dump());
        }
    }
    return out;
}

std::string encode(const TrashContent& content) {
    Json list = Json::array();
    for (const auto& e : content.entries) list.push_back(writeEntry(e));
    for (const auto& raw : content.unread) list.push_back(Json::parse(raw));
    return Store::encode(list);
}

Loaded<TrashContent> load(const Store& store, const fs::path& file, platform::SystemLog* log) {
    static const DocumentKind kind{"ゴミ箱", [](const std::string& reason) { return L("ゴミ箱を読めませんでした（%@）", reason); }};
    bool damaged = false;
    Loaded<TrashContent> read = store.loadDocument<TrashContent>(
        file, DocumentKind{L(kind.name.c_str()), kind.unreadable}, [&](std::string_view text) {
            try {
                return decode(text);
            } catch (const JsonError&) {
                damaged = true;
                return TrashContent{};
            }
        });
    if (!damaged) return read;
    const fs::path aside = trashAsideName(file);
    try {
        moveRefusingExisting(file, aside);
    } catch (const std::exception& e) {
        // Left where it is and not written over: the next reading tries again.
        if (log) log->write("Varnok: ゴミ箱のファイルを読めず、脇にも置けませんでした: " + std::string(e.what()));
        return Loaded<TrashContent>::failed(L("ゴミ箱を読めませんでした（%@）", std::string(e.what())));
    }
    if (log) log->write("Varnok: ゴミ箱のファイルを読めなかったので、" + aside.filename().string() + " として脇に置きました");
    return Loaded<TrashContent>::none();
}

void save(const Store& store, const TrashContent& content, const fs::path& file) {
    store.saveEncoded(encode(content), file);
}

} // namespace MacroTrash

} // namespace varnok
