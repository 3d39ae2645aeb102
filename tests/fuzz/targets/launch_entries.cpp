// The launcher's entries file.

#include "RoundTrip.h"
#include "settings/LaunchEntry.h"

VARNOK_FUZZ_TARGET(launch_entries) {
    using namespace varnok;
    std::vector<LaunchEntry> entries;
    try {
        entries = decodeJson<std::vector<LaunchEntry>>(input);
    } catch (const JsonError&) {
        return;
    }
    fuzz::checkRoundTrip(entries);
    for (const LaunchEntry& e : entries) (void)e.actionText();
}
