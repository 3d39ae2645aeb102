#pragma once
// The self-test's test window: one small window of a second copy of the program (a process of its
// own under the program's bundle identifier) that counts the left presses reaching it and keeps
// the count in a file, decimal text replaced atomically: "0" at once, the new count after each press.

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnok::platform {

struct TestWindowStart {
    std::int32_t pid = 0;
    std::string error;   // the system's text when it did not start
    bool started() const { return pid > 0; }
};

class TestWindows {
public:
    virtual ~TestWindows() = default;
    // The window's content stands at this rectangle, bottom-left origin on the primary screen.
    static constexpr double contentX = 60, contentY = 220, contentWidth = 520, contentHeight = 340;

    virtual TestWindowStart start(const std::filesystem::path& countFile) = 0;
    // Afterwards neither the window nor its application nor its process is left; nothing for a
    // process it did not start.
    virtual void stop(std::int32_t pid) = 0;
};

} // namespace varnok::platform
