#pragma once
// What the direct readers of the large lists (macros, rules, palettes, launcher entries) share: the
// values their members hold, the array and object loops. A reader derives from JsonReader and keeps
// only its member tables and the switch that reads each member; everything here is a template or
// inline so that it folds into that switch.
//
// Each read gives false for what it does not take, and the caller then hands the whole text to the
// JSON library, which reads it or words the error.

#include "base/EnumCases.h"
#include "base/JsonText.h"
#include "base/Uuid.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace varnok {

// How members() takes a known member whose value is null: as leaving the default, the common
// reading rules; or handed to the member's reading like any value, for a required member whose
// reading refuses null, the library calling it missing.
enum class JsonNull { leavesDefault, read };

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : c_(text) {}

    // Space, then the end of the text.
    bool atEnd() { return c_.atEnd(); }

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
    template <NamedEnum E>
    bool named(E& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto e = caseNamed<E>(text);
        if (!e) return false;
        out = *e;
        return true;
    }
    bool boolean(bool& out) { return c_.boolean(out); }
    bool real(double& out) { return c_.real(out); }
    // An integer within the range of I, as the library reads one into I.
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    bool integer(I& out) {
        using limits = std::numeric_limits<I>;
        return c_.integer(out, limits::min(), static_cast<std::uint64_t>(limits::max()));
    }
    bool texts(std::vector<std::string>& out) {
        return list(out, [this](std::string& s) { return text(s); });
    }
    template <std::integral I>
    bool integers(std::vector<I>& out) {
        return list(out, [this](I& n) { return integer(n); });
    }

    // An array into out, cleared first: each element emplaced from made, then read(element). A
    // value with an id is made with Uuid{}, so that it draws no random one only to have it replaced.
    template <class T, class Read, class... Made>
    bool list(std::vector<T>& out, Read&& read, const Made&... made) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!read(emplaced(out, made...)) || !c_.next(']', more)) return false;
        return true;
    }

    // An object's members, names sorted: read(index) for each known one, unless its value is null
    // and nulls leave the default. An unknown member is checked and let go, skipDepth the arrays and
    // objects around its value; a member twice is the library's to settle. seen: a bit for each
    // member read.
    template <JsonNull nulls = JsonNull::leavesDefault, std::size_t N, class Read>
    bool members(const std::array<std::string_view, N>& names, int skipDepth, Read&& read, std::uint64_t& seen) {
        static_assert(N <= 64, "a bit a member");
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t met = 0, nulled = 0;
        std::size_t hint = 0;
        while (more) {
            int member = -1;
            if (!c_.member(names, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(skipDepth)) return false;
            } else {
                const std::uint64_t bit = std::uint64_t(1) << member;
                if (met & bit) return false;
                met |= bit;
                if (nulls == JsonNull::leavesDefault && c_.null())
                    nulled |= bit;
                else if (!read(member))
                    return false;
            }
            if (!c_.next('}', more)) return false;
        }
        seen = met & ~nulled;
        return true;
    }
    template <JsonNull nulls = JsonNull::leavesDefault, std::size_t N, class Read>
    bool members(const std::array<std::string_view, N>& names, int skipDepth, Read&& read) {
        std::uint64_t seen = 0;
        return members<nulls>(names, skipDepth, read, seen);
    }

    // members() of a value with an id, which read takes as names[idMember]. An id the text leaves
    // out or sets to null is drawn afterwards, and drew set.
    template <std::size_t N, class Read>
    bool identified(const std::array<std::string_view, N>& names, int skipDepth, int idMember, Uuid& id, bool& drew,
                    Read&& read) {
        std::uint64_t seen = 0;
        if (!members(names, skipDepth, read, seen)) return false;
        if (!(seen & std::uint64_t(1) << idMember)) {
            id = Uuid::random();
            drew = true;
        }
        return true;
    }
    template <std::size_t N, class Read>
    bool identified(const std::array<std::string_view, N>& names, int skipDepth, int idMember, Uuid& id, Read&& read) {
        bool drew = false;
        return identified(names, skipDepth, idMember, id, drew, read);
    }

protected:
    JsonCursor c_;

private:
    // An aggregate is made with braces: not every compiler makes one from parentheses yet.
    template <class T, class... Made>
    static T& emplaced(std::vector<T>& out, const Made&... made) {
        if constexpr (std::is_constructible_v<T, const Made&...>)
            return out.emplace_back(made...);
        else
            return out.emplace_back(T{made...});
    }
};

// What a reader's member function bool (Reader::*)(Value&) reads, and with which reader.
template <class Read>
struct JsonReadOf;
template <class R, class V>
struct JsonReadOf<bool (R::*)(V&)> {
    using Reader = R;
    using Value = V;
};

// The whole text as one value: read, a member function of a JsonReader, then nothing but space;
// none for what the library should read. A template argument, read is called directly.
template <auto read, class Value = typename JsonReadOf<decltype(read)>::Value>
std::optional<Value> readJsonText(std::string_view text) {
    typename JsonReadOf<decltype(read)>::Reader reader(text);
    Value out;
    if (!(reader.*read)(out) || !reader.atEnd()) return std::nullopt;
    return out;
}

// The whole text as an array, each element emplaced from made and read by read, as in
// JsonReader::list.
template <auto read, class... Made>
std::optional<std::vector<typename JsonReadOf<decltype(read)>::Value>> readJsonList(std::string_view text,
                                                                                   const Made&... made) {
    using Value = typename JsonReadOf<decltype(read)>::Value;
    typename JsonReadOf<decltype(read)>::Reader reader(text);
    std::vector<Value> out;
    if (!reader.list(out, [&](Value& element) { return (reader.*read)(element); }, made...) || !reader.atEnd())
        return std::nullopt;
    return out;
}

} // namespace varnok
