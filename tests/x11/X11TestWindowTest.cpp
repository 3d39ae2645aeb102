// The self-test's test window on a real X server: the program's own executable started as a child
// shows a window the window manager holds as another application's, counts the presses that reach
// it, and is gone, process and window, once stopped.

#include "base/Files.h"
#include "platform/linux/X11TestWindows.h"
#include "platform/linux/X11Windows.h"
#include "x11/X11Fixture.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace varnok::x11test {
namespace {

using platform::AXElement;
namespace AXName = platform::AXName;

std::string countIn(const std::filesystem::path& file) {
    try {
        return readFile(file);
    } catch (const std::exception&) {
        return "（なし）";
    }
}

TEST(X11TestWindow, TheProgramAsAChildShowsTheWindowCountsPressesAndGoesWhenStopped) {
    ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
    // The child's display is the test's server.
    ::setenv("DISPLAY", XServer::get().display.c_str(), 1);
    testing::TempFolder folder("varnok-testwindow");
    const auto file = folder.path() / "clicks.txt";
    platform::X11TestWindows helper;
    helper.executable = VARNOK_PROGRAM;
    const platform::TestWindowStart started = helper.start(file);
    ASSERT_TRUE(started.started()) << started.error;

    VirtualClock clock;
    auto windows = platform::X11Windows::open(XServer::get().display, clock, ::getpid());
    ASSERT_TRUE(windows);
    std::optional<AXElement> window;
    for (int i = 0; i < 200 && !window; ++i) {
        windows->pump();
        const auto list = windows->get<std::vector<AXElement>>(windows->application(started.pid), AXName::windows);
        if (list && !list->empty()) window = list->front();
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(window) << "no window of pid " << started.pid;
    EXPECT_EQ(windows->get<std::string>(*window, AXName::title), std::optional<std::string>("Varnok 試しのウインドウ"));
    EXPECT_EQ(windows->pid(*window), started.pid);
    for (int i = 0; i < 100 && countIn(file) != "0"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(countIn(file), "0");

    // Two presses in its middle reach it, once the window manager has placed it for good.
    auto frame = windows->frame(*window);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        windows->pump();
        const auto again = windows->frame(*window);
        if (frame && again && again->x == frame->x && again->y == frame->y && again->width == frame->width &&
            again->height == frame->height)
            break;
        frame = again;
    }
    ASSERT_TRUE(frame);
    XServer::get().pointer(int(frame->x + frame->width / 2), int(frame->y + frame->height / 2));
    for (int press = 1; press <= 2; ++press) {
        XServer::get().button(true);
        XServer::get().button(false);
        const std::string want = std::to_string(press);
        for (int i = 0; i < 150 && countIn(file) != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(countIn(file), want);
    }

    helper.stop(started.pid);
    // Reaped: no process of that id is left, not even a zombie.
    EXPECT_EQ(::kill(started.pid, 0), -1);
    windows->pump();
    const auto after = windows->get<std::vector<AXElement>>(windows->application(started.pid), AXName::windows);
    EXPECT_TRUE(!after || after->empty());
    // A process it did not start is left alone.
    helper.stop(::getpid());
}

} // namespace
} // namespace varnok::x11test
