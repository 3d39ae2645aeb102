#pragma once
// The self-test's "keys" area: the 46 live key cases typed through the program's own key tap into
// the test window, each judged by what the window received; between them the pointer move is
// measured and, in the first round, the pasteboard is guarded around the case that pastes.

#include "base/Task.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "selftest/keys/KeyCases.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {
class Pasteboard;
class Workspace;
} // namespace varnok::platform

namespace varnok::SelfTest {

class KeyInput;
class Runner;

// The pointer's move over case 19: it passes within a point of 20 to the right; n is the move
// truncated to whole points.
struct PointerMove {
    bool ok = false;
    long n = 0;
    bool operator==(const PointerMove&) const = default;
};
PointerMove pointerMove(platform::Point before, platform::Point after);

struct KeyAreaLinks {
    platform::Workspace* workspace = nullptr;
    std::string ownBundleID;
    // The pasteboard the program's own pastes use.
    platform::Pasteboard* pasteboard = nullptr;
    platform::Screens* screens = nullptr;
    // The test window's frame (global, top left); none without a window.
    std::function<std::optional<platform::Rect>()> windowFrame;
    // The desktop the keys go through, in the report's words; no line when empty.
    std::string desktop;
};

class KeyArea {
public:
    static constexpr const char* pasteMarker = "Varnok-selftest-clip";

    KeyArea(Runner& runner, KeyInput& input, KeyAreaLinks links);

    // The whole area, once per round.
    Task<void> run();
    // One case: guarded, counted, typed, waited for and judged.
    Task<void> check(const std::string& title, std::vector<std::string> expect, double wait,
                     std::function<Task<void>()> body);
    // Puts the pointer in the middle of the test window; whether it is now well inside it.
    bool pointerInside();
    // Types a case's script.
    Task<void> play(const KeyCase& c);

private:
    Task<void> runCase(const KeyCase& c);
    std::optional<std::string> unplayable(const KeyCase& c) const;
    bool inFront() const;
    void recordPointer(const PointerMove& move);
    void notApplicable(const std::string& text);

    Runner& runner_;
    KeyInput& input_;
    KeyAreaLinks links_;
};

} // namespace varnok::SelfTest
