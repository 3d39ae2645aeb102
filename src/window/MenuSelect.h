#pragma once
// Menu items of other applications by their path of titles ("ファイル" / "新規"), through the
// accessibility seam: finding and pressing one, pressing one in the front application for a key,
// and reading an application's menus as a tree for the menu-path editor.
//
// The static operations block on the application (each request gives up after 1 s) and belong off
// the main thread, in a job handed to the seam's offMain. The rest is main-thread.

#include "base/Scheduler.h"
#include "base/Task.h"
#include "base/Uuid.h"
#include "platform/AXWindows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace platform {
class Sound;
class SystemLog;
class Workspace;
} // namespace platform

class MenuSelect {
public:
    struct Node {
        Uuid id;                      // new for every read
        std::string title;            // never empty
        bool enabled = true;
        std::vector<Node> children;   // empty without a submenu or where the depth ran out
    };

    class Failure : public std::runtime_error {
    public:
        enum class Kind { notFound, disabled, pressFailed, noMenuBar };
        Failure(Kind kind, std::string title, std::int32_t code = 0);
        static Failure notFound(std::string title) { return {Kind::notFound, std::move(title)}; }
        static Failure disabled(std::string title) { return {Kind::disabled, std::move(title)}; }
        static Failure pressFailed(std::int32_t code) { return {Kind::pressFailed, {}, code}; }
        static Failure noMenuBar() { return {Kind::noMenuBar, {}}; }

        Kind kind;
        std::string title;
        std::int32_t code = 0;
    };

    static constexpr double messagingTimeout = 1.0;
    static constexpr int treeDepth = 3;

    // "..." as "…", white space trimmed, lower case.
    static std::string normalize(std::string_view title);
    // The title equal to the sought one after normalising, else the only one that begins with it.
    static std::optional<std::size_t> match(std::string_view sought, const std::vector<std::string>& titles);
    // The element of the path's last item. Throws Failure.
    static platform::AXElement find(platform::AXWindows& ax, const std::vector<std::string>& path, std::int32_t pid);
    // Throws Failure; a disabled item is not pressed.
    static void press(platform::AXWindows& ax, const std::vector<std::string>& path, std::int32_t pid);
    // The menus after the first (the one every application shares), depth levels below the titles;
    // empty when the menu bar cannot be read.
    static std::vector<Node> tree(platform::AXWindows& ax, std::int32_t pid, int depth);

    MenuSelect(platform::AXWindows& ax, platform::Workspace& workspace, Scheduler& scheduler, platform::Sound* sound,
               platform::SystemLog* log, std::string ownBundleID);

    // The serial queue of pressInFront and treeAsync.
    const std::string& queue() const { return queue_; }

    // Presses in the front application on the serial queue; a failure is logged and beeps; without a
    // front application it only beeps.
    void pressInFront(const std::vector<std::string>& path);
    // The tree (depth 3) of the first running application with the identifier, on the main thread;
    // at once with an empty list when none runs.
    void treeAsync(const std::string& bundleID, std::function<void(std::vector<Node>)> done);
    // The menu step's press, off the main thread; throws Failure.
    Task<void> pressOffMain(std::vector<std::string> path, std::int32_t pid);

private:
    platform::AXWindows& ax_;
    platform::Workspace& workspace_;
    Scheduler& scheduler_;
    platform::Sound* sound_;
    platform::SystemLog* log_;
    std::string queue_;
};

} // namespace varnok
