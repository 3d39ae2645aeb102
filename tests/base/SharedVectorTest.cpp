// A vector whose copies share their elements until one changes: every change leaves the other
// copies as they were, whatever member makes it.

#include "base/SharedVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnok {
namespace {

using Strings = SharedVector<std::string>;

TEST(SharedVector, aChangeThroughAnyMemberLeavesTheCopiesAlone) {
    struct Case {
        const char* name;
        std::function<void(Strings&)> change;
        std::vector<std::string> after;
    };
    // std::as_const selects the const begin, so in those cases the iterator comes from elements
    // still shared with the copies. insert and erase have to carry the position over to the
    // unshared elements: inserting at begin + 1 must still give "a", "i", "b", "c".
    const std::vector<Case> cases = {
        {"index", [](Strings& v) { v[1] = "x"; }, {"a", "x", "c"}},
        {"push_back", [](Strings& v) { v.push_back("d"); }, {"a", "b", "c", "d"}},
        {"insert at an iterator of the shared elements", [](Strings& v) { v.insert(std::as_const(v).begin() + 1, "i"); },
         {"a", "i", "b", "c"}},
        {"erase", [](Strings& v) { v.erase(v.begin()); }, {"b", "c"}},
        {"erase a range", [](Strings& v) { v.erase(std::as_const(v).begin() + 1, std::as_const(v).end()); }, {"a"}},
        {"the vector as a reference", [](Strings& v) { static_cast<std::vector<std::string>&>(v).pop_back(); }, {"a", "b"}},
        {"an iterator's element", [](Strings& v) { *v.begin() = "z"; }, {"z", "b", "c"}},
        {"assign", [](Strings& v) { v.assign(2, "q"); }, {"q", "q"}},
        {"clear", [](Strings& v) { v.clear(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Strings original{"a", "b", "c"};
        Strings copy = original;
        // A copy of a copy has to stay unchanged as well, not just the vector that copy was made
        // from.
        Strings second = copy;
        c.change(copy);
        EXPECT_EQ(copy.get(), c.after);
        EXPECT_EQ(original.get(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(second, original);
        // Equality must follow the elements. In the listed cases the change leaves them different,
        // so both sides are false.
        EXPECT_EQ(copy == original, c.after == original.get());
    }
}

TEST(SharedVector, emptyAndFilledCompareByTheirElements) {
    // A default-constructed vector and one built from an empty std::vector must be equal, however
    // each came to be empty.
    EXPECT_EQ(Strings{}, Strings(std::vector<std::string>{}));
    EXPECT_TRUE(Strings{}.empty());
    Strings a{"a"};
    Strings b;
    b.push_back("a");
    EXPECT_EQ(a, b);   // equal without sharing
    b.clear();
    EXPECT_NE(a, b);
    EXPECT_EQ(b.size(), 0u);
}

} // namespace
} // namespace varnok
