/*
 * Checks that a long list makes widgets only for the rows near the view, while its height and row
 * positions still count all of them. A test hands over a row count and callbacks, shows the
 * window, runs pending events, and compares the made rows with plain arithmetic on fixed row
 * heights. The counter in each fixture is raised by the make callback, which tells a new widget
 * from a reused one. One fixture gives the list its scroll area directly; the other lays it in a
 * page below another widget.
 */
#include "look/LazyRows.h"
#include "look/LookFixture.h"
#include "look/PlainScroll.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace varnok::looktest {
namespace {

// Rows of a fixed height, every one remembering what it shows.
class Row : public QWidget {
public:
    explicit Row(std::string value, int height = 30) : value(std::move(value)) { setFixedHeight(height); }
    std::string value;
};

class LazyRowsTest : public LookTest {
protected:
    LazyRowsTest() {
        scroll = plainScrollArea(&window);
        rows = new LazyRows(*scroll);
        rows->setMargins(QMargins(4, 10, 4, 10));
        scroll->resize(300, 300);
        window.resize(300, 300);
    }
    // Rows keyed by their value; the row at index tall is 90 high instead of 30, and the default
    // of -1 matches none.
    LazyRows::Rows list(std::vector<std::string> values, int tall = -1) {
        // Shared by the three callbacks, which go on being called after this function has
        // returned.
        auto shared = std::make_shared<std::vector<std::string>>(std::move(values));
        LazyRows::Rows r;
        r.count = shared->size();
        r.key = [shared](std::size_t i) { return (*shared)[i]; };
        r.make = [this, shared, tall](std::size_t i) {
            ++made;
            return new Row((*shared)[i], int(i) == tall ? 90 : 30);
        };
        // The added star shows that a kept widget was updated and not made anew.
        r.update = [shared](std::size_t i, QWidget* w) { static_cast<Row*>(w)->value = (*shared)[i] + "*"; };
        return r;
    }
    static std::vector<std::string> numbered(int n, const std::string& prefix = "r") {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
        return v;
    }
    void settle() {
        window.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QWidget window;
    QScrollArea* scroll;
    LazyRows* rows;
    int made = 0;
};

TEST_F(LazyRowsTest, MakesOnlyTheRowsNearTheViewAndTheRestAsTheyScrollIn) {
    rows->setRows(list(numbered(10'000)));
    settle();
    // The view and a screen on either side: 300 px view, 30 px rows.
    EXPECT_GT(rows->madeCount(), 5u);
    EXPECT_LT(rows->madeCount(), 40u);
    EXPECT_EQ(rows->count(), 10'000u);
    // The whole height counts every row, made or not.
    EXPECT_EQ(rows->minimumHeight(), 10 + 10'000 * 30 + 10);
    EXPECT_EQ(rows->madeRow(9'999), nullptr);

    scroll->verticalScrollBar()->setValue(rows->rowTop(5'000));
    settle();
    QWidget* far = rows->madeRow(5'000);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(static_cast<Row*>(far)->value, "r5000");
    // Row 5,000 starts at 10 + 150,000 = 150,010, and its width is the viewport's less the side
    // margins of 4 each.
    EXPECT_EQ(far->geometry(), QRect(4, 10 + 5'000 * 30, scroll->viewport()->width() - 8, 30));
    EXPECT_TRUE(far->isVisible());
    // Made rows far out of view are let go again; the count stays flat however far one scrolls.
    EXPECT_LT(rows->madeCount(), 300u);
}

TEST_F(LazyRowsTest, AMadeRowStaysTheSameWidgetForItsKeyAndRowsThatWentAreDiscarded) {
    rows->setRows(list({"a", "b", "c"}));
    settle();
    QPointer<QWidget> b = rows->madeRow(1);
    QPointer<QWidget> c = rows->madeRow(2);
    ASSERT_TRUE(b && c);
    const int before = made;
    // Keys a and b stay but change places, c goes and d is new.
    rows->setRows(list({"b", "a", "d"}));
    EXPECT_EQ(rows->madeRow(0), b.data());
    EXPECT_EQ(static_cast<Row*>(b.data())->value, "b*");
    EXPECT_EQ(made, before + 1);   // only "d" is new
    // Deletion is deferred: the dropped row is hidden at once but still exists until the deferred
    // deletions are delivered below.
    EXPECT_TRUE(c && c->isHidden());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(c);
    settle();
    // The reused widgets must also move: b now lies at the top margin, and a at 10 + 30 = 40.
    EXPECT_EQ(rows->madeRow(0)->geometry().top(), 10);
    EXPECT_EQ(rows->madeRow(1)->geometry().top(), 40);
}

TEST_F(LazyRowsTest, ARowMeasuredTallerMovesTheRowsAfterItAndAskedRowsAreMadeAtOnce) {
    rows->setSpacing(2);
    rows->setRows(list(numbered(1'000), 1));
    settle();
    // Row 1 starts at 42. It is 90 high, so row 2 starts at 42 + 90 + 2 = 134, not at the 74 that
    // a height of 30 would give.
    EXPECT_EQ(rows->rowTop(1), 10 + 30 + 2);
    EXPECT_EQ(rows->rowTop(2), 10 + 30 + 2 + 90 + 2);
    // madeRow only looks up and gives null for a row not made, whereas row makes it on the spot.
    EXPECT_EQ(rows->madeRow(800), nullptr);
    QWidget* asked = rows->row(800);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(rows->madeRow(800), asked);
    EXPECT_EQ(static_cast<Row*>(asked)->value, "r800");
    QWidget* shown = rows->showRow(900);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rows->madeRow(900), shown);
    settle();
    const int top = scroll->verticalScrollBar()->value();
    // The two checks together say that row 900 lies wholly inside the view.
    EXPECT_LE(top, rows->rowTop(900));
    EXPECT_GE(top + scroll->viewport()->height(), rows->rowTop(900) + 30);
}

// Rows that lie in a page under other widgets, the page being the scroll area's widget.
class NestedRowsTest : public LookTest {
protected:
    NestedRowsTest() {
        scroll = plainScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        above = new QWidget(page);
        above->setFixedHeight(500);
        column->addWidget(above);
        // The list gets only the page and has to find the scroll area around it by itself; it is
        // created before the page is put there.
        rows = new LazyRows(page);
        column->addWidget(rows);
        column->addStretch(1);
        scroll->setWidget(page);
        scroll->resize(300, 300);
        window.resize(300, 300);
    }
    LazyRows::Rows list(int n) {
        LazyRows::Rows r;
        r.count = std::size_t(n);
        // No key or update is set here: both callbacks can be left out.
        r.make = [this](std::size_t i) {
            ++made;
            return new Row("r" + std::to_string(i));
        };
        return r;
    }
    void settle() {
        window.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QWidget window;
    QScrollArea* scroll;
    QWidget* above;
    LazyRows* rows;
    int made = 0;
};

TEST_F(NestedRowsTest, MakesTheRowsNearTheViewOfTheScrollAreaItLiesIn) {
    rows->setRows(list(2'000));
    EXPECT_EQ(rows->madeCount(), 0u);   // not shown yet: no view to fill
    settle();
    // 500 px above, a 300 px view and a screen below it: rows 0 to about 3 at 30 px.
    EXPECT_GT(rows->madeCount(), 0u);
    EXPECT_LT(rows->madeCount(), 20u);
    EXPECT_EQ(rows->minimumHeight(), 2'000 * 30);
    EXPECT_EQ(rows->madeRow(100), nullptr);

    // The scroll bar counts from the top of the page and rowTop from the top of the list, so the
    // 500 pixels above are added.
    scroll->verticalScrollBar()->setValue(500 + rows->rowTop(1'000));
    settle();
    QWidget* far = rows->madeRow(1'000);
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->isVisible());
    // Counted within the list, so the widget above it does not enter.
    EXPECT_EQ(far->geometry().top(), 1'000 * 30);
    EXPECT_LT(rows->madeCount(), 60u);

    // What lies above grows: the rows now in view are made without a scroll.
    scroll->verticalScrollBar()->setValue(0);
    settle();
    above->setFixedHeight(10);
    settle();
    // With only 10 pixels above, row 9 spans 280 to 310 and so reaches into the 300 pixel view.
    // Row 400 starts at 12,010, far beyond it.
    EXPECT_NE(rows->madeRow(9), nullptr);
    EXPECT_EQ(rows->madeRow(400), nullptr);
}

TEST_F(NestedRowsTest, OutsideAnyScrollAreaEveryRowIsInViewOnceShown) {
    QWidget alone;
    auto* column = new QVBoxLayout(&alone);
    auto* loose = new LazyRows(&alone);
    column->addWidget(loose);
    LazyRows::Rows r;
    r.count = 25;
    r.make = [](std::size_t i) { return new Row("r" + std::to_string(i)); };
    loose->setRows(std::move(r));
    // Even without a scroll area nothing is made before the list is shown.
    EXPECT_EQ(loose->madeCount(), 0u);
    alone.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(loose->madeCount(), 25u);
    // All rows are made by now, so showRow has to return the existing widget.
    EXPECT_EQ(loose->showRow(24), loose->madeRow(24));
}

} // namespace
} // namespace varnok::looktest
