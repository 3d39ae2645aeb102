// The launcher's entries file: whatever reads writes back as itself. The direct reader agrees with
// the JSON library's reading, drawn ids and all.

#include "RoundTrip.h"
#include "settings/LaunchEntriesText.h"
#include "settings/LaunchEntry.h"

namespace varnok {
namespace {

// Ids drawn for values read without one differ between two readings: made nil in a.
void maskDrawnEntryIds(std::vector<LaunchEntry>& a, const std::vector<LaunchEntry>& b) {
    auto mask = [](Uuid& id, const Uuid& other) {
        if (id != other) id = Uuid{};
    };
    for (std::size_t e = 0; e < a.size() && e < b.size(); ++e) {
        mask(a[e].id, b[e].id);
        for (std::size_t s = 0; s < a[e].afterSteps.size() && s < b[e].afterSteps.size(); ++s)
            mask(a[e].afterSteps[s].id, b[e].afterSteps[s].id);
    }
}

void checkDirectEntries(std::string_view input) {
    auto direct = readLaunchEntriesText(input);
    if (!direct) return;
    // What the direct reader takes, the library reads the same, and it draws ids where the library does.
    maskDrawnEntryIds(*direct, *readLaunchEntriesText(input));
    auto reference = decodeJson<std::vector<LaunchEntry>>(input);
    maskDrawnEntryIds(reference, decodeJson<std::vector<LaunchEntry>>(input));
    FUZZ_CHECK(*direct == reference);
}

} // namespace
} // namespace varnok

VARNOK_FUZZ_TARGET(launch_entries) {
    using namespace varnok;
    varnok::checkDirectEntries(input);
    const auto entries = fuzz::readAndRoundTrip<std::vector<LaunchEntry>>(
        input, [](std::string_view text) { return decodeLaunchEntries(text); });
    if (entries)
        for (const LaunchEntry& e : *entries) (void)e.actionText();
}
