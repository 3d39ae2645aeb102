// Writing JSON a run at a time gives the library's bytes: dumpJson is dump() for every kind of
// value and every escape wherever it falls in the eight-byte steps, and the store's strings differ
// from the library's only in "/".

#include "base/Json.h"
#include "base/JsonText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace varnok {
namespace {

// Every byte that is escaped or checked, alone and at each offset of a long plain run.
std::vector<std::string> awkwardStrings() {
    std::vector<std::string> out{"", "plain", "a/b", "é", "日本語", "\xf0\x9f\x98\x80", "\x7f"};
    for (const std::string& special :
         std::vector<std::string>{"\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", std::string(1, '\0'), "\x01", "\x1f", "é"}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string s(20, 'x');
            s.insert(at, special);
            out.push_back(s);
        }
    }
    return out;
}

TEST(JsonDump, WritesTheLibrarysBytes) {
    Json doc = Json::object();
    doc["empty"] = Json::object();
    doc["list"] = Json::array({1, -2, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
                               0.5, -0.0, 1e300, 3.0, true, false, nullptr, Json::array(), "s"});
    doc["nested"] = {{"b", {{"c", Json::array({Json::object()})}}}, {"a", std::string(5000, 'q')}};
    doc["not finite"] = std::numeric_limits<double>::infinity();
    doc["data"] = {{"$data", "QUJD/+9=" + std::string(3000, 'A') + "/"}};
    const auto strings = awkwardStrings();
    for (std::size_t i = 0; i < strings.size(); ++i) {
        doc["strings"].push_back(strings[i]);
        doc["key " + strings[i]] = i;
    }
    EXPECT_EQ(dumpJson(doc), doc.dump());
    for (const Json& scalar : {Json(), Json(7), Json("x/y"), Json::array()}) EXPECT_EQ(dumpJson(scalar), scalar.dump());
}

TEST(JsonDump, TextThatIsNotUtf8ThrowsAsTheLibraryDoes) {
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\x80"}) {
        const Json doc = {{"k", Json::array({"ok", bad})}};
        EXPECT_THROW(dumpJson(doc), Json::type_error) << bad;
        EXPECT_THROW(dumpJson(Json::object({{bad, 1}})), Json::type_error) << bad;
    }
}

TEST(JsonDump, TheStoresStringsEscapeTheSlashAlone) {
    for (const std::string& s : awkwardStrings()) {
        std::string library = Json(s).dump(), store;
        for (std::size_t at = library.find('/'); at != std::string::npos; at = library.find('/', at + 2)) library.insert(at, "\\");
        EXPECT_TRUE(appendJsonString(store, s));
        EXPECT_EQ(store, library);
    }
    std::string out;
    EXPECT_FALSE(appendJsonString(out, "a\xff"));
}

} // namespace
} // namespace varnok
