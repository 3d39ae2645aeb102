#include "platform/linux/WakeWatch.h"

#include "../PlatformApplication.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

// On Linux the kernel's notice of a clock jump, which every resume gives, drives the check: no
// timer wakes the idle program for it.
TEST(WakeWatch, WaitsForTheKernelsClockNoticeInsteadOfPolling) {
    ensureApplication();
    WakeWatch watch;
    EXPECT_TRUE(watch.onClockNotice());
}

} // namespace
} // namespace varnok::platform
