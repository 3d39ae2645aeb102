/*
 * Starts helper copies of the program in the simulated workspace and counts the left presses that
 * reach each copy's window. start() launches a copy, writes its zero count, adds a window if one
 * is to show and hooks the copy's input; after that each matching press raises the count and
 * rewrites the file. The child record is shared by the map, keyed by process id, and the input
 * handler. stop() undoes this for one copy.
 */
#include "platform/virtual/VirtualTestWindows.h"

#include "base/Files.h"
#include "base/L10n.h"

namespace varnok::platform {

VirtualTestWindows::VirtualTestWindows(VirtualWorkspace& workspace, VirtualAXWindows& windows, VirtualScreens& screens)
    : workspace_(workspace), windows_(windows), screens_(screens) {}

VirtualTestWindows::~VirtualTestWindows() {
    // The desktop goes with it; the copies' handlers must not outlive this.
    for (const auto& [pid, child] : children_)
        if (VirtualApp* app = workspace_.running(pid)) app->onInput = nullptr;
}

// contentY is measured from the bottom of the screen, the result from the top. With a height of
// 1000, contentY 100 and contentHeight 200, the frame starts at 672 and is 228 high, so the
// content below the 28-point title bar spans 700 to 900.
Rect VirtualTestWindows::frameFor(double primaryHeight) {
    return {contentX, primaryHeight - contentY - contentHeight - titleBarHeight, contentWidth,
            contentHeight + titleBarHeight};
}

void VirtualTestWindows::write(const Child& child) {
    try {
        writeFileAtomically(child.file, std::to_string(child.count), 0600, 0700);
    } catch (...) {
        // As the helper process does: the count goes on, the file stays missing or stale.
    }
}

TestWindowStart VirtualTestWindows::start(const std::filesystem::path& countFile) {
    if (startError) return {0, *startError};
    VirtualApp& app = workspace_.launchCopy(workspace_.ownBundleID, workspace_.own().info.name);
    auto child = std::make_shared<Child>();
    child->pid = app.info.pid;
    child->file = countFile;
    write(*child);
    if (showsWindow) {
        const auto displays = screens_.displays();
        VirtualWindow w;
        w.bundleID = app.info.bundleID;
        w.title = L("Varnok 試しのウインドウ");
        w.frame = frameFor(displays.empty() ? 0 : displays.front().frame.height);
        w.minSize = minSize;
        w.level = floatingLevel;
        child->window = windows_.addWindow(w, child->pid);
    }
    // The empty window of a copy that shows none has to be rejected explicitly, since a press
    // outside windows carries 0 as its window.
    app.onInput = [child, window = child->window](const InputRecord& r) {
        if (r.event.type != EventType::leftMouseDown || r.window != window.id || !window) return;
        ++child->count;
        write(*child);
    };
    children_[child->pid] = child;
    return {child->pid, {}};
}

void VirtualTestWindows::stop(std::int32_t pid) {
    auto it = children_.find(pid);
    if (it == children_.end()) return;
    if (it->second->window) windows_.close(it->second->window);
    // Must come before removeCopy, which destroys the application.
    if (VirtualApp* app = workspace_.running(pid)) app->onInput = nullptr;
    workspace_.removeCopy(pid);
    children_.erase(it);
}

std::optional<AXElement> VirtualTestWindows::windowOf(std::int32_t pid) const {
    auto it = children_.find(pid);
    if (it == children_.end() || !it->second->window) return std::nullopt;
    return it->second->window;
}

} // namespace varnok::platform
