/*
 * Pins down the order in which EntryOrder lists entries, by key or by name, in both directions.
 * Small lists go through EntryOrder::ordered and come back as one string of joined titles, so a
 * whole order is compared at once and a failure shows it in full.
 */
#include "launcher/EntryOrder.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

LaunchEntry e(const std::string& title, std::optional<KeyCombo> key = std::nullopt, TapKind tap = TapKind::single) {
    LaunchEntry x = LaunchEntry::make(title, "/Applications/" + title + ".app", std::nullopt);
    x.key = key;
    x.tap = tap;
    return x;
}

std::string titles(const std::vector<LaunchEntry>& list) {
    std::string s;
    for (const LaunchEntry& x : list) s += (s.empty() ? "" : ",") + x.title;
    return s;
}

TEST(EntryOrder, Table) {
    const KeyCombo cmdA{0, KeyCombo::command}, hyperA{0, KeyCombo::hyper}, fnA{0, KeyCombo::fn},
        cmdB{11, KeyCombo::command};
    // By key, fn comes before hyper and hyper before command, and entries without a key come last.
    // "Cmd A" and "Cmd A same" tie and keep their list order, and the double tap on that key
    // follows them. A column name that is not known sorts like "key".
    const std::vector<LaunchEntry> list{e("None B"), e("Cmd A", cmdA), e("Hyper", hyperA),  e("None A"),
                                        e("Fn", fnA), e("Cmd B", cmdB), e("Cmd A2", cmdA, TapKind::double_),
                                        e("Cmd A same", cmdA)};
    struct Case {
        const char* column;
        bool ascending;
        const char* expect;
    };
    const Case cases[] = {
        {"key", true, "Fn,Hyper,Cmd A,Cmd A same,Cmd A2,Cmd B,None A,None B"},
        // Reversed as a whole: equal ones come in reverse model order too.
        {"key", false, "None B,None A,Cmd B,Cmd A2,Cmd A same,Cmd A,Hyper,Fn"},
        {"anything", true, "Fn,Hyper,Cmd A,Cmd A same,Cmd A2,Cmd B,None A,None B"},
        {"app", true, "Cmd A,Cmd A same,Cmd A2,Cmd B,Fn,Hyper,None A,None B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(EntryOrder::ordered(list, c.column, c.ascending, "en_US")), c.expect) << c.column;
}

TEST(EntryOrder, NumbersByValueInNamesButByCodePointAmongKeyless) {
    const std::vector<LaunchEntry> list{e("App 9"), e("App 10")};
    // By name, 9 is less than 10. Among entries without a key, the characters are compared one by
    // one, and "1" comes before "9".
    EXPECT_EQ(titles(EntryOrder::ordered(list, "app", true, "en_US")), "App 9,App 10");
    EXPECT_EQ(titles(EntryOrder::ordered(list, "key", true, "en_US")), "App 10,App 9");
    // Case is ignored by name; same names fall back to the key.
    const std::vector<LaunchEntry> same{e("safari", KeyCombo{1, 0}), e("Safari", KeyCombo{0, KeyCombo::command})};
    // The list holds "safari" first, so keeping the list order for equal names would fail here.
    EXPECT_EQ(titles(EntryOrder::ordered(same, "app", true, "en_US")), "Safari,safari");
}

} // namespace
} // namespace varnok
