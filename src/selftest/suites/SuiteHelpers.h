#pragma once
// What the later suites share: fixtures, stand-ins for the outside world and tests of a whole list
// at once. Pure and for the main thread unless a function says otherwise.

#include "base/Task.h"
#include "macro/AbbrWatch.h"
#include "macro/Macro.h"
#include "macro/MacroImage.h"
#include "macro/MacroTrigger.h"
#include "platform/Screens.h"
#include "window/Snap.h"
#include "window/WindowAction.h"
#include "window/WindowSpot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
class Scheduler;
namespace platform {
class AXWindows;
} // namespace platform
} // namespace varnok

namespace varnok::SelfTest {

// ---- flow

// True for an empty list.
bool allStepsValid(const std::vector<MacroStep>& steps);
bool isFinder(std::string_view bundleID);
// The file every file question of the flow suite is answered with.
std::string fixedFileAnswer();
// Stands in for the file system: only "/tmp/ある" exists.
bool pathExists(std::string_view path);
bool mentionsRepeatSteps(const std::vector<std::string>& texts);

// w × h bytes from a linear congruential sequence started at the seed, the inner pixels then
// smoothed in place by the quarter of their four neighbours; the border keeps its raw values.
GrayImage pattern(int w, int h, std::uint32_t seed);
inline constexpr int bytesImageWidth = 16;
inline constexpr int bytesImageHeight = 8;
// A 16 × 8 grey image of the first 128 bytes, 16 to a row; none for fewer bytes.
std::optional<GrayImage> imageFromBytes(std::string_view bytes);
// Whether the trigger would be valid with its day list emptied.
bool validWithoutDays(const MacroTrigger& trigger);
// The text fed to the abbreviation rules key by key ("⌫" delete, "⏎" return, "␣" space, any
// other character itself, never with ⌘); the abbreviation completed last, or none.
std::optional<std::string> typeIn(std::string_view text, const AbbrWatch::Abbrs& abbrs, bool ascii);
// None when the data is no macro.
std::optional<Macro> macroFromData(std::string_view json);

// ---- window geometry, over one fixed window on one fixed screen

inline constexpr platform::Rect fixedWindow{300, 200, 600, 400};
inline constexpr platform::Rect fixedScreen{0, 33, 1470, 923};
inline constexpr double fixedPrimaryHeight = 956;

// The action's frame for the fixed window on the fixed screen; none where the action gives none.
std::optional<platform::Rect> actionFrame(WindowAction action);
// Whether every rectangle survives toAX then fromAX over the fixed primary height exactly.
bool roundTrips(const std::vector<platform::Rect>& rects);
// Whether r lies wholly inside the fixed screen.
bool insideFixedScreen(const platform::Rect& r);
// Fails on the first missing rectangle.
bool allInsideScreen(const std::vector<std::optional<platform::Rect>>& rects);
// True for an empty list.
bool allActionsInside(const std::vector<WindowAction>& actions);
// Every action but maximize has the spot of the same name, whose action it is.
bool actionsHaveSpots(const std::vector<WindowAction>& actions);
std::vector<WindowAction> actionsOf(const std::vector<WindowActionSection>& groups);
std::vector<WindowAction> actionsOf(const std::vector<WindowSpot>& spots);

// ---- real windows

// The count the test-window child wrote: decimal with an optional sign; -1 when the file is
// missing, empty or holds anything else.
int clicks(const std::filesystem::path& file);
// The first screen whose full frame holds the point.
std::optional<std::size_t> screenUnder(const std::vector<SnapScreen>& screens, platform::Point point);

// Ends the child and removes its scratch file when the suite leaves, however it leaves.
class CleanUp {
public:
    CleanUp(std::function<void()> terminateChild, std::filesystem::path file);
    ~CleanUp();
    CleanUp(const CleanUp&) = delete;
    CleanUp& operator=(const CleanUp&) = delete;

private:
    std::function<void()> terminate_;
    std::filesystem::path file_;
};

// ---- var

// The clipboard as the variable suite reads it.
inline std::string clipboardSubstitute() { return "CB"; }

// ---- layout

// The items of every menu, menu after menu; a menu is anything with a list `items`.
template <class Menu>
auto allMenuItems(const std::vector<Menu>& menus) {
    std::vector<typename decltype(Menu::items)::value_type> out;
    for (const Menu& m : menus) out.insert(out.end(), m.items.begin(), m.items.end());
    return out;
}
// A failure is ignored.
void removeFile(const std::filesystem::path& path);

// ---- menu

struct MenuReading {
    std::size_t topLevel = 0;
    // The first top-level menu with children and in it the first leaf; fewer than two titles
    // when there is none.
    std::vector<std::string> path;
    bool found = false;
    // Whether asking for [top title, "ありえない項目"] threw.
    bool impossibleThrew = false;
    bool operator==(const MenuReading&) const = default;
};
inline constexpr std::string_view impossibleItem = "ありえない項目";
// The reading itself; blocks on the application, so off the main thread only.
MenuReading readMenusNow(platform::AXWindows& ax, std::int32_t pid);
// Reads on the accessibility seam's own queue, which the seam requires for requests off the main
// thread, and answers on the main thread.
Task<MenuReading> readMenus(Scheduler& scheduler, platform::AXWindows& ax, std::int32_t pid);

// ---- place

struct PlaceFolders {
    std::filesystem::path oldFolder;
    std::filesystem::path newFolder;
};
// Builds the old local data folder (Varnok/クリップボード, Varnok/macros.json holding "[]") in a
// fresh root; gives the old folder and the new one named by the bundle identifier.
PlaceFolders placeSetup(const std::filesystem::path& root, std::string_view bundleID);

} // namespace varnok::SelfTest
