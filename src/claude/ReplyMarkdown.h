#pragma once
// The inline Markdown of Claude Code's replies, read by a reader of our own: strong, emphasis,
// code spans, strikethrough and links; no block syntax, and every space and line break stays as
// written. A marker it cannot pair is kept as text. A link is a link only to an "http" or
// "https" address; any other stays text as written.

#include <string>
#include <string_view>
#include <vector>

namespace varnok::ReplyMarkdown {

struct Run {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strike = false;
    std::string link{};   // empty: no link
    bool operator==(const Run&) const = default;
};

// Adjacent runs of the same style are joined; text that is not UTF-8 stays as it is.
std::vector<Run> parse(std::string_view text);
// The characters shown, markers gone.
std::string plain(const std::vector<Run>& runs);

} // namespace varnok::ReplyMarkdown
