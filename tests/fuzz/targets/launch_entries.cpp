// The launcher's entries file.

#include "RoundTrip.h"
#include "settings/LaunchEntry.h"

VARNOK_FUZZ_TARGET(launch_entries) {
    using namespace varnok;
    const auto entries = fuzz::readAndRoundTrip<std::vector<LaunchEntry>>(
        input, [](std::string_view text) { return decodeJson<std::vector<LaunchEntry>>(text); });
    if (entries)
        for (const LaunchEntry& e : *entries) (void)e.actionText();
}
