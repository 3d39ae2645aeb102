// The inline Markdown of a reply: every byte is read, the shown text keeps what is not a marker,
// and links lead only to web addresses.

#include "FuzzTarget.h"
#include "claude/ReplyMarkdown.h"

VARNOK_FUZZ_TARGET(reply_markdown) {
    using namespace varnok;
    const auto runs = ReplyMarkdown::parse(input);
    const std::string shown = ReplyMarkdown::plain(runs);
    FUZZ_CHECK(shown.size() <= input.size());
    for (const auto& r : runs) {
        FUZZ_CHECK(!r.text.empty());
        if (!r.link.empty()) FUZZ_CHECK(r.link.rfind("http://", 0) == 0 || r.link.rfind("https://", 0) == 0);
    }
    // Text without a marker character is shown as it is.
    if (input.find_first_of("*_~`[\\") == std::string_view::npos) FUZZ_CHECK(shown == input);
}
