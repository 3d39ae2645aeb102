/*
 * Runs the command-line tool as a child process, one request at a time, and publishes its
 * progress. start prepares the folders, resets the state of the run and launches the process; take
 * cuts the output into lines, and handle turns their events into status, cost and a list of
 * written paths. At the exit, finished works out which drafts really changed and either starts a
 * single retry or publishes the outcome and tells the model. Callbacks carry the serial number of
 * their run, so late ones from an earlier run are dropped.
 */
#include "claude/ClaudeHelper.h"

#include "base/HeldFolder.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "claude/ClaudeCommand.h"
#include "claude/SettingDrafts.h"
#include "macro/MacroCheck.h"

#include <algorithm>
#include <csignal>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {

std::string missingText() {
    return L("Claude Code（claude コマンド）が見つかりませんでした。ターミナルで Claude Code を入れてから、もう一度頼んでください。");
}

// Lowers ASCII letters by hand, so ".JSON" passes and the locale has no say.
bool endsInJson(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".json";
}

// Resolves links and dots for the part of the path that exists, so that two spellings of one file
// compare equal. On an error only the text of the path is tidied.
fs::path normal(const fs::path& p) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

// A folder that cannot be read gives an empty map. A file whose date cannot be read is left out,
// and draftsWritten then takes it as new.
std::map<std::string, fs::file_time_type> datesIn(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Separate from ec, so that one unreadable file does not end the loop.
        std::error_code e;
        const auto t = it->last_write_time(e);
        if (!e) out.emplace(it->path().filename().string(), t);
    }
    return out;
}

// The tail as text: a cut may have split a character at its start.
std::string decodedTail(std::string text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. A tail cut inside E3 81 82 begins
    // with 81 82, and both are dropped. Text still invalid after that is given up as empty.
    std::size_t i = 0;
    while (i < text.size() && i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    text.erase(0, i);
    return isValidUtf8(text) ? text : std::string();
}

} // namespace

ClaudeHelper::ClaudeHelper(ClaudeServices services) : s_(std::move(services)) {}

ClaudeHelper::~ClaudeHelper() {
    // Ended first, so that wrapped callbacks do not reach an object being destroyed.
    guard_.end();
    if (!s_.processes) return;
    if (process_) s_.processes->signal(*process_, SIGKILL);
    // A stopped run whose SIGKILL is still due gets it now, because its timer goes away with this
    // object.
    for (const auto& [id, timer] : kills_)
        if (timer.active()) {
            timer.cancel();
            s_.processes->signal(id, SIGKILL);
        }
}

void ClaudeHelper::setModel(ClaudeModel* model, WeakGuard::Token token) {
    model_ = model;
    modelToken_ = std::move(token);
}

// A retry of a setting draft counts as a setting here too, so it is sent back to the folder its
// file came from.
fs::path ClaudeHelper::draftsFolder(const ClaudeTask& task) const {
    const fs::path data = s_.dataFolder ? s_.dataFolder() : fs::path();
    return task.isSetting() ? SettingDrafts::folder(data) : MacroDrafts::folder(data);
}

void ClaudeHelper::failStart(const std::string& reason) {
    phase.set(Phase::failed);
    reply.set(L("Claude Code を起動できませんでした（%@）", reason));
}

void ClaudeHelper::start(const ClaudeTask& task) {
    if (running()) return;
    const bool retry = task.kind == ClaudeTask::Kind::retry;
    // A retry belongs to the request before it: retried_ stays set, which prevents a third run,
    // and its cost is added to that of the first.
    if (!retry) {
        retried_ = false;
        cost.set(0.0);
    }
    // Set before the tool is looked for, so that a failure shows over the page that asked.
    if (task.kind == ClaudeTask::Kind::setting) settingArea.set(task.area);
    else if (!(retry && task.isSetting())) settingArea.set(std::nullopt);

    const auto executable = ClaudeCommand::find(s_.home, s_.executable ? s_.executable : ClaudeCommand::isExecutable);
    if (!executable) {
        phase.set(Phase::failed);
        reply.set(missingText());
        return;
    }
    const fs::path data = s_.dataFolder ? s_.dataFolder() : fs::path();
    const fs::path drafts = draftsFolder(task);
    try {
        // Held without following a link: Claude Code is told to write there.
        HeldFolder::openLast(drafts, true, 0700);
    } catch (const FolderLinkError& e) {
        // A link found in place of the folder ends the start, while the other file errors caught
        // below let the run go on.
        failStart(e.what());
        return;
    } catch (const FileError&) {
        // Claude Code says so when it cannot write there.
    }
    MacroDrafts::installGuide(MacroDrafts::folder(data));
    SettingDrafts::installGuide(SettingDrafts::folder(data));
    if (const auto unfit = ClaudeCommand::prepareWorkFolder(s_.workFolder)) {
        failStart(*unfit);
        return;
    }

    platform::ProcessRequest request;
    request.program = *executable;
    request.args = ClaudeCommand::arguments(task, data, drafts, s_.machine, s_.machineCheck);
    request.environment = ClaudeCommand::environment(
        s_.environment ? s_.environment() : s_.processes->ownEnvironment(), *executable);
    request.workingFolder = s_.workFolder;
    request.errorTail = errorTail;

    // Cleared before the launch, as half a line or a stop left from the previous run would
    // otherwise be taken for this one's.
    buffer_.clear();
    skipping_ = false;
    written_.clear();
    lastText_.clear();
    stopped_ = false;
    current_ = task;
    drafts_ = drafts;
    // Taken before the tool can write, since draftsWritten compares against these dates.
    before_ = datesIn(drafts);

    // Once run 5 has begun, output of run 4 fails the comparison with serial_. process_ is tested
    // as well, so that output after the end of a run is dropped before another one starts.
    const std::uint64_t serial = ++serial_;
    request.onOutput = guard_.wrap([this, serial](const std::string& chunk) {
        if (serial == serial_ && process_) take(chunk);
    });
    if (!s_.processes) {
        failStart("no process service");
        return;
    }
    const auto id = s_.processes->start(request, guard_.wrap([this, serial](const platform::ProcessEnd& end) {
        if (serial == serial_ && process_) endRun(end);
    }));
    process_ = id;
    phase.set(Phase::running);
    doneText.set(std::string());
    status.set(task.title());
    if (!retry) reply.set(std::string());
}

void ClaudeHelper::endRun(const platform::ProcessEnd& end) {
    if (!end.started) {
        // finished is not called for a process that did not start, so the id is given up here.
        process_.reset();
        failStart(end.startError);
        return;
    }
    // Folds the end into one number: the exit status, else the signal's number, else -1. A tool
    // ended by SIGTERM gives 15 and so counts as failed.
    finished(end.exited ? end.status : (end.signal ? end.signal : -1), end.errorOutput);
}

// Leaves phase at running. It changes when the end of the process arrives and finished sees
// stopped_.
void ClaudeHelper::stop() {
    if (!process_ || !s_.processes) return;
    stopped_ = true;
    const auto id = *process_;
    s_.processes->signal(id, SIGTERM);
    // A grandchild holding the pipes must not keep the run alive once the tool is gone.
    s_.processes->abandonPipes(id);
    if (!s_.scheduler) return;
    // Entries whose timer is over are dropped, so that the list does not grow with each stop.
    std::erase_if(kills_, [](const auto& k) { return !k.second.active(); });
    // A second stop of the same run keeps the first deadline instead of adding another.
    if (std::any_of(kills_.begin(), kills_.end(), [&](const auto& k) { return k.first == id; })) return;
    // Captures the id and not process_, which may belong to a newer run when the timer fires.
    kills_.emplace_back(id, s_.scheduler->after(killAfter, guard_.wrap([this, id] { s_.processes->signal(id, SIGKILL); })));
}

// Only done goes back to idle; a running or failed phase stays as it is.
void ClaudeHelper::clearDone() {
    if (phase.get() == Phase::done) phase.set(Phase::idle);
    doneText.set(std::string());
}

// Chunks may break anywhere. The chunks {"a" and :1} with a line break and { after it hand on the
// line {"a":1} and leave { in buffer_. Line breaks are not passed on, and no line over lineLimit
// is parsed.
void ClaudeHelper::take(std::string_view chunk) {
    std::size_t at = 0;
    while (at < chunk.size()) {
        const std::size_t nl = chunk.find('\n', at);
        if (skipping_) {
            if (nl == std::string_view::npos) return;
            skipping_ = false;
            at = nl + 1;
            continue;
        }
        if (nl == std::string_view::npos) {
            buffer_.append(chunk.substr(at));
            if (buffer_.size() > lineLimit) {
                // Skipped to its line break rather than grown without bound.
                std::string().swap(buffer_);
                skipping_ = true;
            }
            return;
        }
        const std::string_view part = chunk.substr(at, nl - at);
        at = nl + 1;
        if (buffer_.empty()) {
            // A line that lies whole in the chunk is parsed in place, without a copy.
            if (part.size() <= lineLimit) line(part);
            continue;
        }
        if (buffer_.size() + part.size() <= lineLimit) {
            buffer_.append(part);
            const std::string whole = std::move(buffer_);
            // A moved-from string has no guaranteed content, and the empty test above depends on
            // this one being empty.
            buffer_.clear();
            line(whole);
        } else {
            // Too long, but its line break has already come, so the line is dropped without
            // setting skipping_.
            std::string().swap(buffer_);
        }
    }
}

void ClaudeHelper::line(std::string_view text) {
    for (const ClaudeEvent& e : ClaudeEvent::parse(text)) handle(e);
}

void ClaudeHelper::handle(const ClaudeEvent& event) {
    switch (event.kind) {
    case ClaudeEvent::Kind::read: status.set(L("「%@」を読んでいます", lastPathComponent(event.text))); break;
    case ClaudeEvent::Kind::write:
        status.set(L("下書き「%@」を書いています", lastPathComponent(event.text)));
        // Each path is kept once, in order of first writing. That order decides which draft comes
        // to the front of the list.
        if (std::find(written_.begin(), written_.end(), event.text) == written_.end()) written_.push_back(event.text);
        break;
    case ClaudeEvent::Kind::text: lastText_ = event.text; break;
    case ClaudeEvent::Kind::denied: status.set(L("許していない操作を止めました")); break;
    case ClaudeEvent::Kind::result:
        // Replaces the last text unless it is empty, so an earlier answer survives a result
        // without words.
        if (!event.text.empty()) lastText_ = event.text;
        cost.set(cost.get() + event.cost.value_or(0.0));
        break;
    case ClaudeEvent::Kind::other: break;
    }
}

// The paths come from the tool's output and are checked against the disk before they count. The
// order of the result matters, because the callers show its first file.
std::vector<fs::path> ClaudeHelper::draftsWritten() const {
    std::vector<fs::path> out;
    const fs::path folder = normal(drafts_);
    auto add = [&](const fs::path& file) {
        for (const fs::path& f : out)
            if (normal(f) == normal(file)) return;
        out.push_back(file);
    };
    // A retry opens the draft it mends even when the tool left it as it was.
    if (current_ && current_->kind == ClaudeTask::Kind::retry) {
        std::error_code ec;
        if (fs::is_regular_file(current_->file, ec)) add(current_->file);
    }
    for (const std::string& written : written_) {
        const fs::path file(written);
        // Only files directly in the drafts folder pass: with /d as the folder, /d/a.json does,
        // /d/sub/a.json and /d/../a.json do not.
        if (!file.is_absolute() || !endsInJson(file) || normal(file).parent_path() != folder) continue;
        std::error_code ec;
        // symlink_status does not follow links, so a link is refused even when it leads to a
        // regular file.
        if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
        const auto date = fs::last_write_time(file, ec);
        if (ec) continue;
        const auto was = before_.find(file.filename().string());
        if (was != before_.end() && was->second == date) continue;   // refused, or not this run's
        add(file);
    }
    return out;
}

void ClaudeHelper::retryWith(const fs::path& file, std::vector<std::string> problems) {
    retried_ = true;
    // start ignores requests while the phase is running, so the phase has to leave it first.
    phase.set(Phase::idle);
    start(ClaudeTask::retry(file, std::move(problems)));
}

void ClaudeHelper::finished(int code, const std::string& errorText) {
    process_.reset();
    // The last line may come without a line break, and its events are needed before the outcome is
    // worked out.
    if (!buffer_.empty() && !skipping_) {
        const std::string last = std::move(buffer_);
        line(last);
    }
    buffer_.clear();
    skipping_ = false;

    // A tool may answer the stop with status 0: the run is stopped all the same.
    if (code != 0 || stopped_) {
        phase.set(Phase::failed);
        if (stopped_) {
            reply.set(L("止めました。"));
        } else {
            const std::string trimmed = trimWhitespace(decodedTail(errorText));
            const std::string tail = trimmed.empty() ? std::string() : "\n" + graphemeSuffix(trimmed, 400);
            reply.set(L("Claude Code が途中で止まりました（終了コード %@）。%@", std::to_string(code), tail));
        }
        return;
    }
    const std::vector<fs::path> files = draftsWritten();
    if (current_ && current_->isSetting()) {
        finishedSetting(files);
        return;
    }
    // When this is true a new run has begun, and nothing below may touch the published state.
    if (retriedFaulty(files, [this](const fs::path& f) { return MacroCheck::load(f, s_.machineCheck); })) return;
    endDone(files.empty() ? std::nullopt
                          : std::optional(L("下書き「%@」ができました。中身を見て「マクロに入れる」を押してください",
                                            files.front().stem().string())));
    if (ClaudeModel* m = model()) {
        // Refreshed before selecting, because only a listed draft can be selected.
        m->refreshDrafts();
        // model() is asked again, since the call before may have ended the model's token.
        if (!files.empty() && model()) model()->selectMacroDraft(files.front());
    }
    // A failed run and a retry return earlier and keep the target.
    target.set(std::nullopt);
}

void ClaudeHelper::finishedSetting(const std::vector<fs::path>& files) {
    ClaudeModel* m = model();
    // Taken from the live model if there is one, else from the settings on disk, else left at its
    // defaults.
    const SettingCheck::Context context =
        m ? m->settingContext() : (s_.diskContext ? s_.diskContext() : SettingCheck::Context{});
    if (retriedFaulty(files, [&context](const fs::path& f) { return SettingCheck::load(f, context); })) return;
    endDone(files.empty() ? std::nullopt : std::optional(L("下書きができました。中身を見て「入れる」を押してください")));
    if (!files.empty())
        if (ClaudeModel* now = model()) now->showSettingDraft(files.front());
}

// load must give a value with an optional error and a list of problems; either one makes a draft
// faulty. Only the first faulty file is sent back.
template <class Load>
bool ClaudeHelper::retriedFaulty(const std::vector<fs::path>& files, const Load& load) {
    // After the one retry, drafts that still have problems are handed over as they are.
    if (retried_) return false;
    for (const fs::path& file : files) {
        const auto draft = load(file);
        if (!draft.error && draft.problems.empty()) continue;
        std::vector<std::string> problems;
        if (draft.error) problems.push_back(*draft.error);
        problems.insert(problems.end(), draft.problems.begin(), draft.problems.end());
        retryWith(file, std::move(problems));
        return true;
    }
    return false;
}

void ClaudeHelper::endDone(const std::optional<std::string>& draftMade) {
    phase.set(Phase::done);
    status.set(std::string());
    if (draftMade) {
        doneText.set(*draftMade);
        reply.set(std::string());
    } else {
        doneText.set(std::string());
        // Shown only when no draft was made; an answer of nothing but white space counts as none.
        const std::string answer = trimWhitespace(lastText_);
        reply.set(answer.empty() ? L("返事がありませんでした。") : answer);
    }
}

} // namespace varnok
