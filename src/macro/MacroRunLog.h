#pragma once
// This Mac's record of how macro runs ended: one compact JSON object a line in
// "マクロの記録/<Mac>.jsonl" beside "macros.json", pruned by age and length at every append.
// Appends go through one serial background queue, so overlapping ones lose no line.

#include "base/Scheduler.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class Store;
namespace platform { class SystemLog; }

struct MacroRunEntry {
    std::string at;
    std::string macro;
    std::string id;
    std::string trigger;
    std::string result;
    std::optional<std::string> step;
    std::optional<std::string> message;

    // One line: sorted keys, no spaces, "/" and non-ASCII as they are.
    std::string line() const;
    // None for a line that is no object or lacks a required text.
    static std::optional<MacroRunEntry> parse(std::string_view line);

    bool operator==(const MacroRunEntry&) const = default;
};

class MacroRunLog {
public:
    static constexpr std::size_t keep = 5000;
    static constexpr const char* queue = "macro-run-log";

    // days: the keep choice, read at every append. zone: empty is the process's own.
    MacroRunLog(const Store& store, Scheduler& scheduler, std::string machine, std::function<int()> days,
                std::string zone = {});

    // "2026-01-05T09:30:00+09:00", "Z" for a zero offset.
    std::string now() const;
    static std::string format(TimePoint t, std::string_view zone = {});
    std::filesystem::path file() const;
    // Returns at once; the read, prune and rewrite happen on the queue. A stub or an empty file
    // drops the entry; a file that is not UTF-8 is set aside as "<name>.jsonl.damaged" first.
    void append(const MacroRunEntry& entry);
    // Heard on the main thread once each append is over, written or dropped; never after the log
    // is gone.
    void onAppended(std::function<void()> fn) { *appended_ = std::move(fn); }
    // Where a refused folder is told (a link in its place); none says nothing. Set before the first
    // append; the log must be safe to write from the queue.
    void setLog(platform::SystemLog* log) { log_ = log; }

    // Lines older than days before now go (unreadable ones stay); then the last `keep` remain.
    static std::vector<std::string> pruned(const std::vector<std::string>& lines, int days, TimePoint now);
    // The raw lines that hold the id, the last count of them.
    std::vector<std::string> last(const std::string& id, std::size_t count) const;
    std::optional<MacroRunEntry> lastEntry(const std::string& id) const;

    // The names of the Macs with a log in folder: "*.jsonl" not beginning with ".", sorted.
    static std::vector<std::string> loggedMacs(const std::filesystem::path& folder);

private:
    const Store& store_;
    Scheduler& scheduler_;
    std::string machine_;
    std::function<int()> days_;
    std::string zone_;
    platform::SystemLog* log_ = nullptr;
    std::shared_ptr<std::function<void()>> appended_ = std::make_shared<std::function<void()>>();
};

} // namespace varnok
