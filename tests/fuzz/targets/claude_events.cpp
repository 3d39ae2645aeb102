// Claude Code's streamed output: the bytes as chunks through the helper's line splitting and each
// line read as events. Nothing may escape, and a line's events are the same however it is read,
// by the quick reader or through the library's document.

#include "FuzzTarget.h"
#include "claude/ClaudeEvent.h"

VARNOK_FUZZ_TARGET(claude_events) {
    using namespace varnok;
    std::size_t at = 0;
    while (at <= input.size()) {
        const std::size_t nl = input.find('\n', at);
        const std::string_view line = input.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        const auto events = ClaudeEvent::parse(line);
        FUZZ_CHECK(events == ClaudeEvent::parse(std::string(line)));
        FUZZ_CHECK(events == ClaudeEvent::parseDocument(line));
        for (const ClaudeEvent& e : events)
            if (e.kind != ClaudeEvent::Kind::result) FUZZ_CHECK(!e.failed && !e.cost);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
}
