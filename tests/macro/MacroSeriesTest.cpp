// The chunked list of macros against a plain vector: every change gives the same macros in the
// same order, a copy is never changed through the list it was copied from, and what two lists share
// is known without looking at the macros.

#include "macro/MacroSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

// Each name is the prefix plus its index, so the macros are distinct by name and any lost, doubled
// or misplaced one shows up in a comparison of names. A count of 0 gives an empty vector.
std::vector<Macro> named(int count, const std::string& prefix = "m") {
    std::vector<Macro> out;
    for (int i = 0; i < count; ++i) out.push_back(Macro::make(prefix + std::to_string(i)));
    return out;
}

// Reads through a const reference, so collecting the names goes through the read-only iterators
// and cannot itself change what the list shares with its copies. The overload for a plain vector
// lets both sides of a comparison be written alike.
std::vector<std::string> seriesNames(const MacroSeries& list) {
    std::vector<std::string> out;
    for (const Macro& m : list) out.push_back(m.name);
    return out;
}

std::vector<std::string> seriesNames(const std::vector<Macro>& list) {
    std::vector<std::string> out;
    for (const Macro& m : list) out.push_back(m.name);
    return out;
}

// Every change is written twice, once for the vector and once for the chunked list, and both start
// from the same macros. The sizes are counted from chunkSize so that each change meets a chunk
// border whatever that constant is.
TEST(MacroSeriesTest, ChangesAcrossChunkBordersGiveTheVectorsResult) {
    const std::size_t c = MacroSeries::chunkSize;
    struct Case {
        const char* name;
        int size;
        std::function<void(std::vector<Macro>&)> plain;
        std::function<void(MacroSeries&)> chunked;
    };
    const Macro extra = Macro::make("extra");
    // Worked through for the range erase: from 3c + 5 macros it removes indexes 3 up to 2c + 7,
    // which is 2c + 4 macros across the borders at c and 2c, and leaves c + 1. The offsets 5 and
    // 2c + 7 stay inside their lists only while a chunk holds at least two macros.
    const Case cases[] = {
        {"push onto a full chunk", int(c), [&](auto& v) { v.push_back(extra); }, [&](auto& l) { l.push_back(extra); }},
        {"pop the only one of the last chunk", int(c) + 1, [](auto& v) { v.pop_back(); }, [](auto& l) { l.pop_back(); }},
        {"insert at the front", int(2 * c) + 3, [&](auto& v) { v.insert(v.begin(), extra); },
         [&](auto& l) { l.insert(l.begin(), extra); }},
        {"insert at a border", int(2 * c), [&](auto& v) { v.insert(v.begin() + c, extra); },
         [&](auto& l) { l.insert(l.begin() + c, extra); }},
        {"erase a range over two borders", int(3 * c) + 5,
         [](auto& v) { v.erase(v.begin() + 3, v.begin() + 2 * c + 7); },
         [](auto& l) { l.erase(l.begin() + 3, l.begin() + 2 * c + 7); }},
        {"erase everything", int(c) + 2, [](auto& v) { v.erase(v.begin(), v.end()); },
         [](auto& l) { l.erase(l.begin(), l.end()); }},
        {"remove_if over changeable iterators", int(3 * c),
         [](auto& v) { v.erase(std::remove_if(v.begin(), v.end(), [](const Macro& m) { return m.name.back() == '3'; }), v.end()); },
         [](auto& l) { l.erase(std::remove_if(l.begin(), l.end(), [](const Macro& m) { return m.name.back() == '3'; }), l.end()); }},
        {"rotate", int(2 * c) + 1, [](auto& v) { std::rotate(v.begin(), v.begin() + 5, v.end()); },
         [](auto& l) { std::rotate(l.begin(), l.begin() + 5, l.end()); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<Macro> plain = named(t.size);
        MacroSeries list(plain);
        // Must be taken before the change, while it can still share chunks with the list; that
        // makes it the witness that a change does not write through to a copy.
        const MacroSeries before = list;
        t.plain(plain);
        t.chunked(list);
        EXPECT_EQ(seriesNames(list), seriesNames(plain));
        EXPECT_EQ(list.size(), plain.size());
        // The right side is built afresh from the changed vector, so equality has to hold however
        // the macros came to lie in their chunks.
        EXPECT_EQ(list, MacroSeries(plain));
        // The copy taken before the change is as it was.
        EXPECT_EQ(seriesNames(before), seriesNames(named(t.size)));
    }
}

TEST(MacroSeriesTest, AnEditCopiesOnlyItsChunkAndEqualityFollowsTheMacros) {
    const std::size_t c = MacroSeries::chunkSize;
    const MacroSeries original(named(int(3 * c)));
    MacroSeries edited = original;
    // Index c + 4 lies in the second of three chunks, so that one alone may stop being shared; the
    // checks below ask once per chunk, at 0, c and 2c. This needs chunks of more than four macros.
    edited.edit(c + 4).name = "changed";

    EXPECT_EQ(original[c + 4].name, "m" + std::to_string(c + 4));
    EXPECT_EQ(edited[c + 4].name, "changed");
    EXPECT_TRUE(edited.sharesAt(0, original));
    EXPECT_FALSE(edited.sharesAt(c, original));
    EXPECT_TRUE(edited.sharesAt(2 * c, original));
    EXPECT_NE(edited, original);

    const auto ranges = MacroSeries::changedRanges(original, edited);
    ASSERT_TRUE(ranges);
    // The range is half open and covers the whole chunk from c to 2c although one macro differs:
    // changes are told per chunk, not per macro.
    EXPECT_EQ(*ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{c, 2 * c}}));
    // Lists of 3c macros and of 1 macro have no ranges to compare, and the result is empty instead
    // of a list of ranges.
    EXPECT_FALSE(MacroSeries::changedRanges(original, MacroSeries(named(1))));

    // Set back to the same value: equal again though the chunk is not shared.
    edited.edit(c + 4).name = original[c + 4].name;
    EXPECT_EQ(edited, original);
    // Built apart, nothing shared, same macros.
    EXPECT_EQ(MacroSeries(original.toVector()), original);
}

} // namespace
} // namespace varnok::testing
