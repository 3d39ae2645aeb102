/*
 * Checks a table of field descriptions that drives both the reading and the writing of one struct.
 * JsonTraits passes decodeJson and writeJson on to that table, so most checks run through those
 * two calls, while readInto is called on the table itself. Each read case pairs a JSON text with
 * either the edits that turn a default value into the expected one or the exact message of the
 * failure.
 */
#include "base/JsonFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {
namespace {

struct Sample {
    // Drawn anew for each Sample, so two default values differ until their ids are set alike.
    Uuid id = Uuid::random();
    std::string name = "初め";
    int code = 0;
    double size = 1.5;
    std::optional<std::string> note{};
    std::vector<std::string> tags{};
    std::string shout{};   // stored in capitals; older files keep it as "older"

    bool operator==(const Sample&) const = default;
};

// The key itself wins, and "older" is looked at only when it gives nothing. With neither, out
// keeps what it held. The brackets show which way was taken: "was" under "older" reads as "(was)".
void readShout(const JsonValue& v, std::string_view key, std::string& out) {
    if (auto text = v.optional<std::string>(key))
        out = *text;
    else if (auto older = v.optional<std::string>("older"))
        out = "(" + *older + ")";
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
Json writeShout(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The order matters for failures: name stands before tags, so a text with both wrong is reported
// for name, even where tags comes first in the JSON.
constexpr auto kSampleFields = jsonFields(
    idField("id", &Sample::id),
    field("name", &Sample::name),
    requiredField("code", &Sample::code),
    lenientField("size", &Sample::size),
    field("note", &Sample::note),
    field("tags", &Sample::tags).unlessEmpty(),
    field("shout", &Sample::shout).readWith(readShout).writeWith(writeShout));

} // namespace

// Placed between two unnamed namespaces because a specialization has to be declared in a namespace
// that encloses its template.
template <>
struct JsonTraits<Sample> {
    static Sample read(const JsonValue& v) { return kSampleFields.read(v); }
    static Json write(const Sample& s) { return kSampleFields.write(s); }
};

namespace {

// Must stay the same id as the one spelled out in the JSON of the read cases, or their comparisons
// fail.
constexpr const char* kId = "0A0B0C0D-0000-4000-8000-000000000001";

using SampleEdit = std::function<void(Sample&)>;

struct FieldReadCase {
    const char* name;
    const char* json;
    std::optional<SampleEdit> expect;   // none: fails with message
    const char* message = "";
};

const FieldReadCase kFieldReads[] = {
    {"only the required field: the defaults", R"({"id":"0A0B0C0D-0000-4000-8000-000000000001","code":3})",
     [](Sample& s) { s.code = 3; }},
    {"nulls are missing", R"({"id":"0A0B0C0D-0000-4000-8000-000000000001","code":3,"name":null,"note":null,"size":null})",
     [](Sample& s) { s.code = 3; }},
    {"every field", R"({"id":"0A0B0C0D-0000-4000-8000-000000000001","code":-2,"name":"名","size":4,"note":"n",
                        "tags":["a"],"shout":"hey"})",
     [](Sample& s) {
         s.code = -2;
         s.name = "名";
         s.size = 4;
         s.note = "n";
         s.tags = {"a"};
         s.shout = "hey";
     }},
    {"a lenient field that does not read is the default", R"({"id":"0A0B0C0D-0000-4000-8000-000000000001","code":1,"size":"big"})",
     [](Sample& s) { s.code = 1; }},
    {"the odd field reads its own way", R"({"id":"0A0B0C0D-0000-4000-8000-000000000001","code":1,"older":"was"})",
     [](Sample& s) {
         s.code = 1;
         s.shout = "(was)";
     }},
    {"a missing required field fails", R"({"name":"x"})", std::nullopt, "code: 値がありません"},
    {"a null required field fails", R"({"code":null})", std::nullopt, "code: 値がありません"},
    {"a wrong type fails", R"({"code":1,"name":2})", std::nullopt, "name: 文字列のはずが整数です"},
    {"an optional field of the wrong type fails", R"({"code":1,"note":[]})", std::nullopt, "note: 文字列のはずが配列です"},
    {"the first listed of two bad fields is named", R"({"tags":[1],"name":true,"code":1})", std::nullopt,
     "name: 文字列のはずが真偽値です"},
    {"a bad id fails", R"({"id":"x","code":1})", std::nullopt, "id: UUID の形ではありません"},
    {"a list is not an object", "[]", std::nullopt, "オブジェクトのはずが配列です"},
};

TEST(JsonFields, ReadsByEachFieldsRule) {
    for (const FieldReadCase& c : kFieldReads) {
        SCOPED_TRACE(c.name);
        if (c.expect) {
            // The id is fixed before the edits, since a default one is random and would not match
            // the one read.
            Sample want{.id = *Uuid::parse(kId)};
            (*c.expect)(want);
            EXPECT_EQ(decodeJson<Sample>(c.json), want);
        } else {
            try {
                (void)decodeJson<Sample>(c.json);
                // Reached only when the bad text was read without an error. It records the failure
                // and lets the remaining cases run.
                ADD_FAILURE() << "read";
            } catch (const JsonError& e) {
                // The message opens with the field's key, except where the value as a whole is
                // wrong, as for "[]".
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST(JsonFields, AValueWithoutAnIdDrawsANewOne) {
    const Sample a = decodeJson<Sample>(R"({"code":1})");
    const Sample b = decodeJson<Sample>(R"({"code":1,"id":null})");
    EXPECT_FALSE(a.id.isNil());
    EXPECT_NE(a.id, b.id);
}

TEST(JsonFields, WritesEveryFieldButEmptyOnesMarkedSo) {
    Sample s{.id = *Uuid::parse(kId), .shout = "hey"};
    // Keys come out in alphabetical order, not the table's. The unset note and the empty tags are
    // absent, and "hey" is written as "HEY".
    EXPECT_EQ(writeJson(s).dump(), R"({"code":0,"id":"0A0B0C0D-0000-4000-8000-000000000001","name":"初め","shout":"HEY","size":1.5})");
    // An empty string is still a value, so note is now written; only tags is marked to be left out
    // when empty.
    s.note = "";
    s.tags = {"t"};
    EXPECT_EQ(writeJson(s).dump(),
              R"({"code":0,"id":"0A0B0C0D-0000-4000-8000-000000000001","name":"初め","note":"","shout":"HEY","size":1.5,"tags":["t"]})");
}

TEST(JsonFields, ReadIntoKeepsWhatIsMissing) {
    // Both values differ from the defaults, so a name reset to its default would show, as would a
    // code left at 9.
    Sample s{.name = "kept", .code = 9};
    kSampleFields.readInto(JsonValue(parseJson(R"({"code":2})")), s);
    EXPECT_EQ(s.name, "kept");
    EXPECT_EQ(s.code, 2);
}

} // namespace
} // namespace varnok
