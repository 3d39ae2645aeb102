/*
 * Takes one encoder and one list through a chain of edits. After each edit the encoder's text must
 * equal a plain dump of the whole list, and its count of freshly encoded elements must equal the
 * number in the table. Both outlive the steps, so a step's count depends on the steps before it.
 */
#include "base/EncodedList.h"
#include "base/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnok {

struct Item {
    int id = 0;
    std::string name;
    bool operator==(const Item&) const = default;
};

template <>
struct JsonTraits<Item> {
    static Json write(const Item& item) { return Json{{"id", item.id}, {"name", item.name}}; }
};

namespace {

using List = std::vector<Item>;

struct Change {
    const char* what;
    std::function<void(List&)> apply;
    std::size_t encoded;   // elements that needed a fresh encoding
};

// Each change starts from the list the one before left.
TEST(EncodedList, EncodesOnlyWhatChangedAndGivesTheWholeListsText) {
    // When the copy is added the ids stand as 5, 4, 3, 1, so l[1] puts a second 4 at the end.
    // Setting both names to "y" still counts 2, though the two elements are then equal.
    const Change changes[] = {
        {"first list", [](List& l) { l = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}; }, 4},
        {"same list", [](List&) {}, 0},
        {"one edited", [](List& l) { l[2].name = "c\"2"; }, 1},
        {"two swapped", [](List& l) { std::swap(l[0], l[3]); }, 0},
        {"one inserted in front", [](List& l) { l.insert(l.begin(), Item{5, "e"}); }, 1},
        {"one removed", [](List& l) { l.erase(l.begin() + 2); }, 0},
        {"a copy with the same id", [](List& l) { l.push_back(l[1]); }, 1},
        {"the copy edited", [](List& l) { l.back().name = "x"; }, 1},
        {"the same id twice, edited both", [](List& l) { l[1].name = l.back().name = "y"; }, 2},
        {"emptied", [](List& l) { l.clear(); }, 0},
        {"again", [](List& l) { l = {{1, "a"}}; }, 1},
    };
    EncodedList<Item> encoded;
    List list;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(list);
        EXPECT_EQ(encoded.encode(list), writeJson(list).dump());
        EXPECT_EQ(encoded.encodedLast(), c.encoded);
    }
}

} // namespace
} // namespace varnok
