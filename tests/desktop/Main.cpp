// The desktop tests' one X server, window manager and application, set up before any test. The
// application is named as the program's main names it, before its first window: Qt reads the
// windows' class once, when it makes the first.

#include "XDesktop.h"

#include "app/shell/AppProcess.h"

namespace {

class ProgramOnTheDesktop final : public varnok::desktoptest::XDesktop {
public:
    void SetUp() override {
        XDesktop::SetUp();
        if (up) varnok::AppProcess::identify("Varnok");
    }
};

// GoogleTest owns the environment and runs its SetUp before the first test, TearDown after the last.
[[maybe_unused]] ::testing::Environment* const desktop = ::testing::AddGlobalTestEnvironment(new ProgramOnTheDesktop);

} // namespace
