#pragma once
// The test window on the simulated desktop: a copy of the program under its bundle identifier with
// a process id of its own and one titled, resizable, floating window whose content stands at the
// test window's rectangle. The left presses the desktop delivers to that window are counted into
// the count file.

#include "platform/TestWindows.h"
#include "platform/virtual/VirtualAXWindows.h"
#include "platform/virtual/VirtualScreens.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <map>
#include <memory>
#include <optional>

namespace varnok::platform {

class VirtualTestWindows final : public TestWindows {
public:
    static constexpr double titleBarHeight = 28;
    static constexpr int floatingLevel = 3;

    VirtualTestWindows(VirtualWorkspace& workspace, VirtualAXWindows& windows, VirtualScreens& screens);
    ~VirtualTestWindows() override;

    TestWindowStart start(const std::filesystem::path& countFile) override;
    void stop(std::int32_t pid) override;

    // The window's frame, top-left origin, over the primary screen's height.
    static Rect frameFor(double primaryHeight);
    std::size_t running() const { return children_.size(); }
    std::optional<AXElement> windowOf(std::int32_t pid) const;

    // What tests change: a start that fails with this text, an application that never shows its
    // window, one that keeps its window at least this large.
    std::optional<std::string> startError;
    bool showsWindow = true;
    Size minSize;

private:
    struct Child {
        std::int32_t pid = 0;
        AXElement window;
        std::filesystem::path file;
        int count = 0;
    };
    static void write(const Child& child);

    VirtualWorkspace& workspace_;
    VirtualAXWindows& windows_;
    VirtualScreens& screens_;
    std::map<std::int32_t, std::shared_ptr<Child>> children_;
};

} // namespace varnok::platform
