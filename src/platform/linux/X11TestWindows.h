#pragma once
// The self-test's test window on an X11 desktop: the program's own executable started as a child
// with VARNOK_TESTWINDOW set, so that to the window manager it is another application's window.

#include "platform/TestWindows.h"

#include <set>

namespace varnok::platform {

class X11TestWindows final : public TestWindows {
public:
    ~X11TestWindows() override;
    TestWindowStart start(const std::filesystem::path& countFile) override;
    void stop(std::int32_t pid) override;

    // The executable started; the running program's own unless a test names another.
    std::filesystem::path executable = "/proc/self/exe";

private:
    std::set<std::int32_t> children_;
};

} // namespace varnok::platform
