#include "base/Text.h"
#include "macro/MacroHistory.h"
#include "macro/MacroLibraryTests.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnok {
namespace {

// CTest runs this executable in three zones; the fixed dates must hold in each.
TEST(SuiteZones, TheProcessRunsInTheZoneItWasGiven) {
    const char* tz = std::getenv("TZ");
    if (!tz) GTEST_SKIP() << "no zone given";
    EXPECT_EQ(defaultTimeZoneId(), tz);
}

TEST(SuiteZones, TheBuiltInCheckListsPassHere) {
    for (const auto& r : MacroHistory::selfTestResults()) EXPECT_TRUE(r.ok) << r.title << ": " << r.detail;
    for (const auto& r : MacroLibraryTests::results("Mac-A1")) EXPECT_TRUE(r.ok) << r.title << ": " << r.detail;
}

} // namespace
} // namespace varnok
