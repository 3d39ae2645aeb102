#include "key-controls/KeyCapPaint.h"
#include "keyboard/KeyboardTables.h"
#include "launcher/views/MapSizing.h"
#include "platform/virtual/VirtualKeyboardLayout.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(KeyboardTables, RowsCodesAndChoice) {
    for (const auto* table : {&KeyboardLayout::usRows(), &KeyboardLayout::jisRows()}) {
        ASSERT_EQ(table->size(), 6u);
        for (const KeyRow& row : *table) EXPECT_DOUBLE_EQ(KeyboardLayout::units(row), 14.5);
    }
    EXPECT_EQ(KeyboardLayout::units({}), 0);
    const auto us = KeyboardLayout::all(KeyboardLayout::usRows());
    const auto jis = KeyboardLayout::all(KeyboardLayout::jisRows());
    EXPECT_EQ(us.size(), 68u);
    EXPECT_EQ(jis.size(), 71u);
    for (std::uint32_t c : {50u, 42u, 126u, 125u}) EXPECT_TRUE(us.contains(c)) << c;
    for (std::uint32_t c : {93u, 94u, 102u, 104u}) EXPECT_TRUE(jis.contains(c)) << c;
    EXPECT_FALSE(jis.contains(50));
    EXPECT_FALSE(us.contains(0x200));   // modifier bits are no codes

    platform::VirtualKeyboardLayout system;
    system.setKeyboardType(42);
    EXPECT_TRUE(KeyboardLayout::isJIS(KeyboardKind::automatic, system));
    EXPECT_FALSE(KeyboardLayout::isJIS(KeyboardKind::us, system));
    system.setKeyboardType(40);
    EXPECT_TRUE(KeyboardLayout::isJIS(KeyboardKind::jis, system));
    EXPECT_EQ(&KeyboardLayout::rows(KeyboardKind::automatic, system), &KeyboardLayout::usRows());
}

TEST(ReturnKeyShape, Outline) {
    const QRectF r(0, 0, 60, 100);
    // The lower part is inset 20 from the left below y 48: with the inner corner.
    const QPainterPath withNotch = ReturnKeyShape{48, 20, 6}.path(r);
    EXPECT_TRUE(withNotch.contains(QPointF(5, 20)));     // upper part, left
    EXPECT_TRUE(withNotch.contains(QPointF(40, 90)));    // lower part
    EXPECT_FALSE(withNotch.contains(QPointF(5, 80)));    // in the notch
    EXPECT_FALSE(withNotch.contains(QPointF(0.5, 0.5))); // cut by the rounded corner
    // A notch of at most twice the radius: no inner corner, the side slants up to the left edge.
    const QPainterPath slant = ReturnKeyShape{48, 10, 6}.path(r);
    EXPECT_TRUE(slant.contains(QPointF(8, 52)));
    EXPECT_FALSE(slant.contains(QPointF(2, 90)));
    // No notch: a rounded rectangle; upperH below twice the radius rounds by half of it.
    const QPainterPath plain = ReturnKeyShape{48, 0, 6}.path(r);
    EXPECT_TRUE(plain.contains(QPointF(3, 90)));
    const QPainterPath low = ReturnKeyShape{8, 0, 6}.path(r);
    EXPECT_TRUE(low.contains(QPointF(1.5, 1.5)));
}

TEST(MapSizing, Widths) {
    struct Case {
        double width;
        double unit;
        bool names;
        double keyHeight;
    };
    const Case cases[] = {{1020, 62, true, 78}, {800, (760 - 13.5 * 6) / 14.5, false, 0}, {556, 30, false, 50},
                          {300, 30, false, 50}};
    for (const Case& c : cases) {
        const MapSizing s = MapSizing::compute(c.width, KeyboardLayout::usRows());
        EXPECT_NEAR(s.unit, c.unit, 1e-9) << c.width;
        EXPECT_EQ(s.showNames, c.names) << c.width;
        EXPECT_NEAR(s.keyHeight, c.keyHeight ? c.keyHeight : std::max(c.unit * 1.05, 50.0), 1e-9) << c.width;
        // Every row ends at the same right edge.
        for (std::size_t r = 0; r < s.rowUnit.size(); ++r) {
            const KeyRow& row = KeyboardLayout::usRows()[r];
            const double end = s.rowUnit[r] * KeyboardLayout::units(row) + (double(row.size()) - 1) * MapSizing::gap;
            EXPECT_NEAR(end, s.unit * 14.5 + 13.5 * MapSizing::gap, 1e-9);
        }
    }
}

} // namespace
} // namespace varnok
