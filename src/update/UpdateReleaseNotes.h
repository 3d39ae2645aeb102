#pragma once
// The update window's reading of the release notes: one "## <version>（date）" section per version,
// "- " or "* " items, and only the versions after the running one up to the offered one.

#include <string>
#include <string_view>
#include <vector>

namespace varnok::UpdateReleaseNotes {

struct Note {
    std::string version;
    std::string date;
    std::vector<std::string> items;
    bool operator==(const Note&) const = default;
};

// Newest first; of equal versions the first in the text first.
std::vector<Note> parse(std::string_view text, std::string_view after, std::string_view upTo);

} // namespace varnok::UpdateReleaseNotes
