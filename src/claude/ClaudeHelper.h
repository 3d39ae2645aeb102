#pragma once
// The one controller of Claude Code requests: runs at most one `claude` at a time, turns its
// streamed output into a status line, sums its reported cost and, when it exits, checks the draft
// files it wrote, retries once for a draft with problems and hands the result to the model (macro
// drafts listed and selected, a setting draft opened for review). Main thread only.

#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "base/WeakGuard.h"
#include "claude/ClaudeEvent.h"
#include "claude/ClaudeTask.h"
#include "claude/SettingCheck.h"
#include "platform/Processes.h"
#include "settings/DraftArea.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// What the helper asks of the model, which installs it.
class ClaudeModel {
public:
    virtual ~ClaudeModel() = default;
    virtual SettingCheck::Context settingContext() = 0;
    virtual void refreshDrafts() = 0;
    // Selects the listed macro draft of that file, when there is one.
    virtual void selectMacroDraft(const std::filesystem::path& file) = 0;
    virtual void showSettingDraft(const std::optional<std::filesystem::path>& file) = 0;
};

struct ClaudeServices {
    platform::Processes* processes = nullptr;
    Scheduler* scheduler = nullptr;
    // The folder of "macros.json", read at each start (the place may have moved).
    std::function<std::filesystem::path()> dataFolder;
    std::filesystem::path home;
    std::string machine;
    // The private working folder (ClaudeCommand::workFolder).
    std::filesystem::path workFolder;
    std::function<std::map<std::string, std::string>()> environment;   // empty: the process's own
    std::function<bool(const std::filesystem::path&)> executable;      // empty: ClaudeCommand::isExecutable
    MacroCheck::Machine machineCheck;
    // The setting drafts' context when no model is there: the settings files on disk.
    std::function<SettingCheck::Context()> diskContext;
};

class ClaudeHelper {
public:
    enum class Phase { idle, running, done, failed };
    static constexpr std::size_t lineLimit = 8u * 1024u * 1024u;
    static constexpr std::size_t errorTail = 64u * 1024u;
    static constexpr double killAfter = 2.0;

    explicit ClaudeHelper(ClaudeServices services);
    ~ClaudeHelper();
    ClaudeHelper(const ClaudeHelper&) = delete;
    ClaudeHelper& operator=(const ClaudeHelper&) = delete;

    // Every assignment, no effect.
    Published<Phase> phase{Phase::idle};
    Published<std::string> status{std::string()};
    Published<std::string> reply{std::string()};
    Published<std::string> doneText{std::string()};
    Published<double> cost{0.0};
    Published<std::optional<Uuid>> target{std::nullopt};
    Published<int> focusRequest{0};
    Published<std::string> draftText{std::string()};
    Published<std::optional<DraftArea>> settingArea{std::nullopt};

    bool running() const { return phase.get() == Phase::running; }
    // The model behind its guard; nothing is listed, selected or opened once the token is dead.
    void setModel(ClaudeModel* model, WeakGuard::Token token);

    // Ignored while running.
    void start(const ClaudeTask& task);
    // SIGTERM to the tool's group, SIGKILL 2 s later; the exit is handled like any other.
    void stop();
    void clearDone();

    // One chunk of standard output.
    void take(std::string_view chunk);
    void handle(const ClaudeEvent& event);
    // code: the exit status, or the signal's number for a tool a signal ended.
    void finished(int code, const std::string& errorText);
    void finishedSetting(const std::vector<std::filesystem::path>& files);

    const std::optional<ClaudeTask>& current() const { return current_; }
    const std::vector<std::string>& written() const { return written_; }

private:
    void failStart(const std::string& reason);
    void retryWith(const std::filesystem::path& file, std::vector<std::string> problems);
    // Asks once more over the first draft that failed its check; false when none did or it already asked.
    template <class Load>
    bool retriedFaulty(const std::vector<std::filesystem::path>& files, const Load& load);
    // The run's end: the draft's text when one was made, else what Claude Code answered.
    void endDone(const std::optional<std::string>& draftMade);
    void endRun(const platform::ProcessEnd& end);
    void line(std::string_view text);
    std::vector<std::filesystem::path> draftsWritten() const;
    ClaudeModel* model() const { return modelToken_ ? model_ : nullptr; }
    std::filesystem::path draftsFolder(const ClaudeTask& task) const;

    ClaudeServices s_;
    ClaudeModel* model_ = nullptr;
    WeakGuard::Token modelToken_;
    std::optional<platform::Processes::Id> process_;
    std::uint64_t serial_ = 0;   // of the current run: a late callback of an earlier one is dropped
    std::string buffer_;
    bool skipping_ = false;   // inside a line over the limit, up to its line break
    std::vector<std::string> written_;
    std::string lastText_;
    bool retried_ = false;
    bool stopped_ = false;
    std::optional<ClaudeTask> current_;
    std::filesystem::path drafts_;   // the current run's drafts folder
    // The drafts folder's files and their dates as the run began.
    std::map<std::string, std::filesystem::file_time_type> before_;
    // Each stopped run's group and the SIGKILL due after its grace time: the group outlives its
    // leader when a grandchild ignores SIGTERM.
    std::vector<std::pair<platform::Processes::Id, Timer>> kills_;
    WeakGuard guard_;
};

} // namespace varnok
