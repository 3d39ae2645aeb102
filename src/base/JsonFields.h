#pragma once
// A type's file form as one list of its fields, walked by its reader and by its writer, so that a
// field is named once and cannot be read without being written. The list lives in the .cpp that
// defines JsonTraits<T>:
//
//   constexpr auto kEntryFields = jsonFields(
//       idField("id", &Entry::id),                 // a new id only when none is stored
//       field("title", &Entry::title),             // missing or null: the default
//       requiredField("code", &Entry::code),       // missing or null fails the document
//       lenientField("size", &Entry::size),        // a value that does not read is the default too
//       field("group", &Entry::group).unlessEmpty(),
//       field("key", &Entry::key).readWith(readOlderKey));
//   Entry JsonTraits<Entry>::read(const JsonValue& v) { return kEntryFields.read(v); }
//   Json JsonTraits<Entry>::write(const Entry& e) { return kEntryFields.write(e); }
//
// Fields read in the order listed, so of two bad values the first listed is the one reported. A
// present value of the wrong type fails the document unless the field is lenient. An optional
// member stays none when missing and is left out of the written object while it holds none.

#include "base/Json.h"
#include "base/Uuid.h"

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varnok {

enum class JsonFieldRead { orDefault, required, lenient, id };

namespace detail {
template <class M>
inline constexpr bool isOptional = false;
template <class M>
inline constexpr bool isOptional<std::optional<M>> = true;
} // namespace detail

// Whether the field has its own reader and writer is part of its type, so that the common rules
// are compiled only for members that have a JsonTraits of their own.
template <class T, class M, bool ownReader = false, bool ownWriter = false>
struct JsonField {
    using Owner = T;
    // The odd field: reads it from the whole object (so it may look at other keys, or at none).
    using Reader = void (*)(const JsonValue& object, std::string_view key, M& field);
    // The odd field's stored value.
    using Writer = Json (*)(const M& field);

    std::string_view key;
    M T::*member;
    JsonFieldRead rule = JsonFieldRead::orDefault;
    bool writtenWhenEmpty = true;
    Reader reader = nullptr;
    Writer writer = nullptr;

    constexpr JsonField unlessEmpty() const {
        JsonField f = *this;
        f.writtenWhenEmpty = false;
        return f;
    }
    constexpr JsonField<T, M, true, ownWriter> readWith(Reader r) const {
        return {key, member, rule, writtenWhenEmpty, r, writer};
    }
    constexpr JsonField<T, M, ownReader, true> writeWith(Writer w) const {
        return {key, member, rule, writtenWhenEmpty, reader, w};
    }

    void read(const JsonValue& object, T& out) const {
        M& target = out.*member;
        if constexpr (ownReader) {
            reader(object, key, target);
        } else {
            switch (rule) {
            case JsonFieldRead::id: return;   // taken when the value was made
            case JsonFieldRead::orDefault: readPresent(object, target); return;
            case JsonFieldRead::required: readRequired(object, target); return;
            case JsonFieldRead::lenient:
                try {
                    readPresent(object, target);
                } catch (const JsonError&) {
                }
                return;
            }
        }
    }

    void write(JsonObjectWriter& w, const T& in) const {
        const M& value = in.*member;
        if constexpr (requires { value.empty(); })
            if (!writtenWhenEmpty && value.empty()) return;
        const std::string name(key);
        if constexpr (ownWriter)
            w.raw(name, writer(value));
        else
            w.set(name, value);
    }

private:
    void readRequired(const JsonValue& object, M& target) const {
        if constexpr (detail::isOptional<M>)
            target = object.required<typename M::value_type>(key);
        else
            target = object.required<M>(key);
    }
    void readPresent(const JsonValue& object, M& target) const {
        if constexpr (detail::isOptional<M>)
            target = object.optional<typename M::value_type>(key);
        else if (auto value = object.optional<M>(key))
            target = std::move(*value);
    }
};

template <class T, class M>
constexpr JsonField<T, M> field(std::string_view key, M T::*member) { return {key, member}; }
template <class T, class M>
constexpr JsonField<T, M> requiredField(std::string_view key, M T::*member) {
    return {key, member, JsonFieldRead::required};
}
template <class T, class M>
constexpr JsonField<T, M> lenientField(std::string_view key, M T::*member) {
    return {key, member, JsonFieldRead::lenient};
}
// A stored id is taken as the value is made, and only a value without one draws a new id: drawing
// one costs more than reading the rest of a small object.
template <class T>
constexpr JsonField<T, Uuid> idField(std::string_view key, Uuid T::*member) {
    return {key, member, JsonFieldRead::id};
}

template <class T, class... F>
class JsonFields {
public:
    constexpr explicit JsonFields(F... fields) : fields_(fields...) {}

    T read(const JsonValue& v) const {
        T out = start(v);
        readInto(v, out);
        return out;
    }
    // Reads over out's values: what is missing keeps what out holds.
    void readInto(const JsonValue& v, T& out) const {
        v.requireObject();
        std::apply([&](const auto&... f) { (f.read(v, out), ...); }, fields_);
    }
    Json write(const T& in) const {
        JsonObjectWriter w;
        std::apply([&](const auto&... f) { (f.write(w, in), ...); }, fields_);
        return std::move(w).done();
    }

private:
    using IdField = JsonField<T, Uuid>;

    T start(const JsonValue& v) const {
        const IdField* idField = nullptr;
        std::apply([&](const auto&... f) { (noteId(f, idField), ...); }, fields_);
        if (idField)
            if (auto id = v.optional<Uuid>(idField->key)) return madeWith(idField->member, *id);
        return T{};
    }
    template <class Field>
    static void noteId(const Field& f, const IdField*& idField) {
        if constexpr (std::is_same_v<Field, IdField>)
            if (f.rule == JsonFieldRead::id) idField = &f;
    }
// Every member left out of the designated initializer takes its default, as it should.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    static T madeWith(Uuid T::*member, const Uuid& id) {
        if constexpr (requires { T{.id = id}; })
            if (member == &T::id) return T{.id = id};
        T out;
        out.*member = id;
        return out;
    }
#pragma GCC diagnostic pop

    std::tuple<F...> fields_;
};

template <class First, class... F>
constexpr auto jsonFields(First first, F... fields) {
    return JsonFields<typename First::Owner, First, F...>(first, fields...);
}

} // namespace varnok
