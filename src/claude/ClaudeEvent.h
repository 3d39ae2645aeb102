#pragma once
// What the program takes from one line of Claude Code's streamed JSON output: files read and
// written, answer texts, refused operations and the final result with its cost. Everything else
// in the tool's output is ignored; a line that does not read yields nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct ClaudeEvent {
    enum class Kind { read, write, text, denied, result, other };
    Kind kind = Kind::other;
    std::string text{};            // the path of read and write, the text of text, denied and result
    bool failed = false;           // result only
    std::optional<double> cost{};  // result only: "total_cost_usd"

    static ClaudeEvent read(std::string path) { return {Kind::read, std::move(path)}; }
    static ClaudeEvent write(std::string path) { return {Kind::write, std::move(path)}; }
    static ClaudeEvent said(std::string text) { return {Kind::text, std::move(text)}; }
    static ClaudeEvent denied(std::string text) { return {Kind::denied, std::move(text)}; }
    static ClaudeEvent result(std::string text, bool failed, std::optional<double> cost) {
        return {Kind::result, std::move(text), failed, cost};
    }
    static ClaudeEvent other() { return {}; }

    // The line's events in order, possibly none; never fails.
    static std::vector<ClaudeEvent> parse(std::string_view line);
    // The same through the JSON library's document, which reads every line parse's quick reader
    // leaves to it: the reference that reader is checked against.
    static std::vector<ClaudeEvent> parseDocument(std::string_view line);

    bool operator==(const ClaudeEvent&) const = default;
};

} // namespace varnok
