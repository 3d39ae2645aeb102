#include "macro/MacroTrash.h"

#include "base/FileMove.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "base/JsonElements.h"
#include "base/JsonOutline.h"
#include "base/JsonText.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "macro/MacrosTextReader.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <array>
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

// The file read straight from its text into the entries, without the library's tree: at 500
// entries the tree and the reading from it were nearly all of a load. It takes the usual file whole
// or nothing; any other text (an entry that does not read, a key twice, a fraction for an integer)
// is the tree's to read, entry by entry, so that what reads and what is kept stay the library's.
enum EntryMember { eDeletedAt, eMachine, eMacro, ePaletteItems, eRules };
constexpr std::array<std::string_view, 5> kEntryMembers{"deletedAt", "machine", "macro", "paletteItems", "rules"};
static_assert(std::is_sorted(kEntryMembers.begin(), kEntryMembers.end()));

class TrashReader : public macros_text::MacrosReader {
public:
    using MacrosReader::MacrosReader;

    bool entry(TrashedMacro& e) {
        std::string date;
        std::uint64_t seen = 0;
        // Unknown members sit in the list and the entry. The macro's own are one level deeper here
        // than in the macro list, which the quick skip's limit leaves far inside the library's.
        const bool ok = members(kEntryMembers, 2, [&](int member) {
            switch (member) {
            case eDeletedAt: return text(date);
            case eMachine: return text(e.machine);
            case eMacro: return macro(e.macro);
            case ePaletteItems: return byLibrary(e.paletteItems);
            case eRules: return byLibrary(e.rules);
            default: return false;
            }
        }, seen);
        constexpr std::uint64_t required = 1u << eDeletedAt | 1u << eMachine | 1u << eMacro;
        if (!ok || (seen & required) != required) return false;
        const auto at = strictDate(date);
        if (!at) return false;
        e.deletedAt = *at;
        return true;
    }

private:
    // Most entries have none; the rest are few and go through the library's reading of them.
    template <class T>
    bool byLibrary(std::vector<T>& out) {
        std::string_view raw;
        if (!c_.skip(raw, 2)) return false;
        if (raw == "[]") return true;
        try {
            out = JsonValue::untracked(parseJson(raw)).as<std::vector<T>>();
        } catch (const JsonError&) {
            return false;
        }
        return true;
    }
};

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

struct WrittenEntry {
    TrashedMacro entry;
    std::string text;   // as it stands in the file, without its first indent
};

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

// A tree's text (an entry's rules and palette items) as Store::encode writes it within the whole
// list (sorted keys, two-space indent, "/" escaped), without the library's serializer and its
// character-at-a-time output: at 500 entries that serializer was most of a save. Anything it would
// refuse (text that is not UTF-8) or that the trash never holds makes it give up, and the caller
// leaves the whole list to Store::encode, errors and all.
class TrashTextWriter {
public:
    explicit TrashTextWriter(std::string& out) : out_(out) {}

    bool value(const Json& j, std::size_t indent) {
        switch (j.type()) {
        case Json::value_t::object: return object(j.get_ref<const Json::object_t&>(), indent);
        case Json::value_t::array: return array(j.get_ref<const Json::array_t&>(), indent);
        case Json::value_t::string: return string(j.get_ref<const std::string&>());
        case Json::value_t::boolean: out_ += j.get<bool>() ? "true" : "false"; return true;
        case Json::value_t::null: out_ += "null"; return true;
        case Json::value_t::number_integer: return integer(j.get<std::int64_t>());
        case Json::value_t::number_unsigned: return integer(j.get<std::uint64_t>());
        case Json::value_t::number_float: return real(j.get<double>());
        default: return false;
        }
    }

private:
    void spaces(std::size_t n) { out_.append(n, ' '); }

    bool object(const Json::object_t& members, std::size_t indent) {
        if (members.empty()) {
            out_ += "{}";
            return true;
        }
        out_ += "{\n";
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) out_ += ",\n";
            first = false;
            spaces(indent + 2);
            if (!string(key)) return false;
            out_ += ": ";
            if (!value(member, indent + 2)) return false;
        }
        out_ += '\n';
        spaces(indent);
        out_ += '}';
        return true;
    }

    bool array(const Json::array_t& list, std::size_t indent) {
        if (list.empty()) {
            out_ += "[]";
            return true;
        }
        out_ += "[\n";
        bool first = true;
        for (const Json& element : list) {
            if (!first) out_ += ",\n";
            first = false;
            spaces(indent + 2);
            if (!value(element, indent + 2)) return false;
        }
        out_ += '\n';
        spaces(indent);
        out_ += ']';
        return true;
    }

    template <class N>
    bool integer(N n) {
        appendJsonInteger(out_, n);
        return true;
    }
    bool real(double d) {
        appendJsonNumber(out_, d);
        return true;
    }
    bool string(const std::string& s) { return appendJsonString(out_, s); }

    std::string& out_;
};

// One entry's text as TrashTextWriter writes its tree, two spaces in: the macro, most of it,
// written straight from the value, the few rules and items through their trees. None when a text is
// not UTF-8.
std::optional<std::string> entryText(const TrashedMacro& e) {
    std::string out;
    out.reserve(1024 + 768 * e.macro.steps.size());
    TrashTextWriter tree(out);
    out += "{\n    \"deletedAt\": ";
    bool ok = appendJsonString(out, isoDate(e.deletedAt));
    out += ",\n    \"machine\": ";
    ok = ok && appendJsonString(out, e.machine);
    out += ",\n    \"macro\": ";
    ok = ok && appendMacroText(out, e.macro, 2);
    out += ",\n    \"paletteItems\": ";
    ok = ok && tree.value(writeJson(e.paletteItems), 4);
    out += ",\n    \"rules\": ";
    ok = ok && tree.value(writeJson(e.rules), 4);
    out += "\n  }";
    if (!ok) return std::nullopt;
    return out;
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

std::vector<TrashedMacro> purge(std::vector<TrashedMacro> entries, TimePoint now, int days) {
    const double limit = static_cast<double>(days) * 86400.0;
    std::erase_if(entries, [&](const TrashedMacro& e) { return !(now - e.deletedAt < limit); });
    return entries;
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

std::optional<std::vector<TrashedMacro>> readText(std::string_view text) {
    return readJsonList<&TrashReader::entry>(text);
}

TrashContent decode(std::string_view text) {
    if (auto direct = readText(text)) return TrashContent{std::move(*direct), {}};
    return decodeByLibrary(text);
}

TrashContent decodeByLibrary(std::string_view text) {
    // When every entry reads, through the quick reader's tree.
    TrashContent quick;
    bool allRead = true;
    if (eachQuickElement(text, [&](Json& element) {
            if (!allRead) return;
            try {
                quick.entries.push_back(readEntry(JsonValue::untracked(element)));
            } catch (const JsonError&) {
                allRead = false;
            }
        }) &&
        allRead)
        return quick;
    // A text that is not UTF-8 is no JSON at all: refused as a whole, as the library refuses it,
    // rather than one element set aside as unread.
    if (!isValidUtf8(text)) {
        (void)parseJson(text);
        throw JsonError({}, L("JSON として読めません"), JsonError::Kind::syntax);
    }
    // Else each element apart, at any depth: one that does not read is kept as the bytes it came
    // as, never built into a tree deeper than the reader takes nor written out again from one.
    const auto elements = jsonArrayElements(text);
    if (!elements) {
        JsonValue(parseJson(text)).requireArray();
        throw JsonError({}, L("JSON として読めません"), JsonError::Kind::syntax);
    }
    TrashContent out;
    out.entries.reserve(elements->size());
    for (const std::string_view element : *elements) {
        try {
            out.entries.push_back(readEntry(JsonValue::untracked(parseJson(element))));
        } catch (const JsonError&) {
            out.unread.emplace_back(element);
        }
    }
    return out;
}

std::string encode(const TrashContent& content) { return encode(content.entries, content.unread); }

std::string encode(const std::vector<TrashedMacro>& entries, const std::vector<std::string>& unread) {
    // Near what the entries take written out (a step with all its members runs to some 700 bytes),
    // so that a text of megabytes is not copied again and again while it grows.
    std::size_t estimate = 64;
    for (const auto& e : entries) estimate += 1536 + 768 * e.macro.steps.size();
    for (const auto& raw : unread) estimate += 2 * raw.size();
    const std::size_t count = entries.size() + unread.size();
    if (count == 0) return "[]\n";
    std::string text;
    text.reserve(estimate);
    text += "[\n";
    std::size_t written = 0;
    // Most of a save writes entries the last save wrote: their text is kept by id with a copy of the
    // entry, and taken again while the entry is still equal to that copy.
    static std::unordered_map<Uuid, WrittenEntry> lastWritten;
    std::unordered_map<Uuid, WrittenEntry> nowWritten;
    nowWritten.reserve(entries.size());
    bool plain = true;
    for (const auto& e : entries) {
        if (auto node = lastWritten.extract(e.id()); node && node.mapped().entry == e) {
            text += "  ";
            text += node.mapped().text;
            text += ++written == count ? "\n" : ",\n";
            nowWritten.insert(std::move(node));
            continue;
        }
        auto one = entryText(e);
        if (!(plain = one.has_value())) break;
        text += "  ";
        text += *one;
        text += ++written == count ? "\n" : ",\n";
        nowWritten.insert_or_assign(e.id(), WrittenEntry{e, std::move(*one)});
    }
    lastWritten = std::move(nowWritten);
    if (!plain) {
        Json list = Json::array();
        for (const auto& e : entries) list.push_back(writeEntry(e));
        text = Store::encode(list);
        if (unread.empty()) return text;
        // After the last entry, or in place of the empty list.
        text.erase(text.rfind(']'));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        text += text == "[" ? "\n" : ",\n";
    }
    // The entries that did not read go back as they came.
    for (const auto& raw : unread) {
        text += "  ";
        text += raw;
        text += &raw == &unread.back() ? "\n" : ",\n";
    }
    text += "]\n";
    return text;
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
    if (!damaged) {
        if (log && read.isLoaded() && !read.value.unread.empty())
            log->write("Varnok: ゴミ箱の " + std::to_string(read.value.unread.size()) +
                       " 件を読めなかったので、書かれたまま残しました");
        return read;
    }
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
    save(store, content.entries, content.unread, file);
}

void save(const Store& store, const std::vector<TrashedMacro>& entries, const std::vector<std::string>& unread,
          const fs::path& file) {
    store.saveEncoded(encode(entries, unread), file);
}

} // namespace MacroTrash

} // namespace varnok
