// The region tool over the real screen: a drag through the server cuts the pixels another
// application drew into the file, Escape leaves none, and other tools go on to the wrapped ones.

#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11RegionTool.h"
#include "platform/linux/X11Screen.h"
#include "platform/linux/X11Windows.h"
#include "x11panels/X11Panels.h"

#include <QCoreApplication>
#include <QImage>

#include <xcb/xcb.h>

#include <filesystem>

namespace varnok::x11test {
namespace {

// The tools it wraps: what they were asked.
struct OtherTools final : platform::SystemTools {
    std::vector<std::string> asked;
    platform::ToolResult run(const std::filesystem::path& tool, const std::vector<std::string>&, const std::string&) override {
        asked.push_back("run " + tool.string());
        return {};
    }
    void start(const std::filesystem::path& tool, const std::vector<std::string>&, std::function<void(const platform::ToolResult&)>,
               const std::string&) override {
        asked.push_back("start " + tool.string());
    }
};

class X11RegionCut : public X11QtKeys {
protected:
    void SetUp() override {
        X11QtKeys::SetUp();
        if (HasFatalFailure()) return;
        windows_ = openWindows();
        screens_ = std::make_unique<platform::X11Screens>(*windows_);
        capture_ = platform::X11ScreenCapture::open(XServer::get().display, [this] { return screens_->displays(); },
                                                    [this] { return windows_->rootOrigin(); });
        ASSERT_TRUE(capture_);
        tool_ = std::make_unique<platform::X11RegionTool>(*capture_, [this] { return windows_->rootOrigin(); }, others_);
        target_ = folder_->path() / "cut.png";
    }
    void TearDown() override {
        tool_.reset();
        capture_.reset();
        screens_.reset();
        windows_.reset();
        X11QtKeys::TearDown();
    }
    std::vector<std::string> probeOptions() override { return {"size=300x200", "patch=150,90"}; }

    // Starts the tool and waits until its window holds the pointer (the user's grab fails then).
    void startCut() {
        tool_->start("/usr/sbin/screencapture", {"-i", "-x", "-r", target_.string()},
                     [this](const platform::ToolResult& r) { result_ = r; });
        ASSERT_TRUE(tool_->selecting());
        for (int i = 0; i < 2000 && !pointerHeld(); ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(pointerHeld());
    }
    // The result comes with the events of the tool's window: wait for them, not for a count of turns.
    bool awaitResult() {
        return untilQt([this] { return result_.has_value(); });
    }
    // The probe's inside on the root window.
    QPoint probeOrigin() {
        auto* user = XServer::get().user;
        const auto active = XServer::get().property32(XServer::get().root, "_NET_ACTIVE_WINDOW");
        if (active.empty()) return {-1, -1};
        auto* t = xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, active[0], XServer::get().root, 0, 0),
                                                  nullptr);
        const QPoint p = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-1, -1);
        std::free(t);
        return p;
    }

    OtherTools others_;
    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::X11Screens> screens_;
    std::unique_ptr<platform::X11ScreenCapture> capture_;
    std::unique_ptr<platform::X11RegionTool> tool_;
    std::filesystem::path target_;
    std::optional<platform::ToolResult> result_;
};

TEST_F(X11RegionCut, ADragCutsThePixelsTheApplicationDrew) {
    const QPoint origin = probeOrigin();
    ASSERT_GE(origin.x(), 0);
    startCut();
    if (HasFatalFailure()) return;
    // From the patch's top left corner to just past its bottom right one, with motion between.
    const QPoint from = origin + QPoint(150, 90);
    XServer::get().pointer(from.x(), from.y());
    XServer::get().button(true);
    XServer::get().pointer(from.x() + 10, from.y() + 13);
    XServer::get().pointer(from.x() + 24, from.y() + 24);
    XServer::get().button(false);
    ASSERT_TRUE(awaitResult());
    EXPECT_TRUE(result_->started);
    EXPECT_EQ(result_->exitStatus, 0);
    EXPECT_FALSE(tool_->selecting());
    const QImage cut(QString::fromStdString(target_.string()));
    ASSERT_EQ(cut.size(), QSize(24, 24));
    // The patch's four colours, each in its quarter, pixel for pixel.
    const QRgb quarters[2][2] = {{qRgb(0xd0, 0x10, 0x90), qRgb(0x10, 0x20, 0xe0)}, {qRgb(0xf0, 0xf0, 0x20), qRgb(0, 0, 0)}};
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) wrong += (cut.pixel(x, y) & 0xffffff) != (quarters[y / 12][x / 12] & 0xffffff);
    EXPECT_EQ(wrong, 0) << "first pixel " << std::hex << cut.pixel(0, 0);
    // The pointer is the user's again.
    EXPECT_FALSE(pointerHeld());
}

TEST_F(X11RegionCut, EscapeEndsWithNoFileAndAClickAloneCutsNothing) {
    startCut();
    if (HasFatalFailure()) return;
    XServer::get().pointer(100, 100);
    XServer::get().button(true);
    XServer::get().button(false);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(result_);
    EXPECT_TRUE(tool_->selecting());
    XServer::get().key(platform::X11Session::placeOf(K::escape), true);
    XServer::get().key(platform::X11Session::placeOf(K::escape), false);
    ASSERT_TRUE(awaitResult());
    EXPECT_NE(result_->exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(target_));
    EXPECT_FALSE(pointerHeld());
}

TEST_F(X11RegionCut, OtherToolsGoToTheToolsItWraps) {
    tool_->start("/usr/bin/pgrep", {"-x", "Finder"});
    tool_->start("/usr/sbin/screencapture", {"-x", target_.string()});
    EXPECT_EQ(tool_->run("/usr/bin/pmset", {}).exitStatus, -1);
    EXPECT_EQ(others_.asked, (std::vector<std::string>{"start /usr/bin/pgrep", "start /usr/sbin/screencapture", "run /usr/bin/pmset"}));
    EXPECT_FALSE(tool_->selecting());
}

} // namespace
} // namespace varnok::x11test
