// The update window's release notes: any text gives notes inside the range, newest first.

#include "FuzzTarget.h"
#include "update/UpdateReleaseNotes.h"
#include "update/Versions.h"

VARNOK_FUZZ_TARGET(update_notes) {
    const auto notes = varnok::UpdateReleaseNotes::parse(input, "1.2", "2.0");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        FUZZ_CHECK(varnok::UpdatePrompt::isNewer(notes[i].version, "1.2"));
        FUZZ_CHECK(!varnok::UpdatePrompt::isNewer(notes[i].version, "2.0"));
        if (i > 0) FUZZ_CHECK(!varnok::UpdatePrompt::isNewer(notes[i].version, notes[i - 1].version));
    }
}
