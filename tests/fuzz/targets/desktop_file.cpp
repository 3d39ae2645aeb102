// The scenario tool's desktop document: screens and windows to start with.

#include "FuzzTarget.h"
#include "base/Json.h"
#include "tools/scenario/DesktopFile.h"

VARNOK_FUZZ_TARGET(desktop_file) {
    using namespace varnok;
    scenario::DesktopFile desktop;
    try {
        desktop = scenario::DesktopFile::read(input);
    } catch (const JsonError&) {
        return;
    }
    const auto again = scenario::DesktopFile::read(desktop.write());
    FUZZ_CHECK(again == desktop);
    FUZZ_CHECK(again.write() == desktop.write());
}
