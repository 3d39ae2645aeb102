// The macro and setting drafts: listing and checking them when their folders change, announcing
// new ones, adopting and discarding them, opening a setting draft for review; and the Claude Code
// helper's way back to the model.

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "macro/StepIds.h"
#include "base/FileMove.h"
#include "base/Files.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "claude/ClaudeCommand.h"
#include "claude/SettingDrafts.h"
#include "macro/MacrosFile.h"
#include "palette/PalettesFile.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/HostInfo.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {

// The refresh methods compare lists of these stamps to see whether a folder changed. Fractions of
// a second are dropped, so a file a.json modified at 1000.7 gives "a.json|1000"; a file whose time
// cannot be read counts as 0.
std::string stampOf(const fs::path& file, std::optional<TimePoint> modified) {
    const long long seconds = modified ? static_cast<long long>(std::floor(*modified)) : 0;
    return file.filename().string() + "|" + std::to_string(seconds);
}

// Seconds since the system clock's epoch, converted because the file clock may count from another
// one. A file that vanished after it was listed gives nullopt instead of an exception.
std::optional<TimePoint> modifiedOf(const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
}

// Resolves links in whatever part of the path exists, so two spellings of one file compare equal
// even if the file itself is gone. When that fails, only the dots and doubled separators are
// tidied.
fs::path standard(const fs::path& p) {
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

// A draft that did not yield a macro still needs something to be announced by, so its file name
// stands in.
std::string draftName(const MacroDraft& draft) { return draft.macro ? draft.macro->name : draft.url.filename().string(); }

std::string errorText(const std::exception& e) { return e.what(); }

} // namespace

// Gives the helper a narrow way back: it sees ClaudeModel, and each call is forwarded to the
// model. It holds a plain reference, so it must not outlive the model, which owns it through
// claudeLink_.
class AppModel::ClaudeLink final : public ClaudeModel {
public:
    explicit ClaudeLink(AppModel& model) : model_(model) {}
    SettingCheck::Context settingContext() override { return model_.settingContext(); }
    void refreshDrafts() override { model_.refreshDrafts(); }
    void selectMacroDraft(const fs::path& file) override {
        // Both sides are normalised, as the path handed in may spell the folder differently from
        // the listing.
        const fs::path wanted = standard(file);
        for (const MacroDraft& d : model_.macroDrafts.get())
            if (standard(d.url) == wanted) {
                // The list's own spelling is stored, not the path handed in: refreshDrafts
                // compares the selection with the draft URLs as they stand and would clear another
                // spelling. With no match the selection stays as it was.
                model_.draftSelection.set(d.url);
                return;
            }
    }
    void showSettingDraft(const std::optional<fs::path>& file) override { model_.showSettingDraft(file); }

private:
    AppModel& model_;
};

// Static and built from the services alone, so it needs no constructed model. The store and the
// platform are kept by pointer or reference inside the closures and must outlive the result.
ClaudeServices AppModel::claudeServices(const Services& services) {
    const platform::Platform& p = *services.platform;
    ClaudeServices c;
    c.processes = services.processes;
    c.scheduler = p.scheduler;
    // A function rather than a path: the folder is worked out from the store at each call, so a
    // later change there is followed.
    c.dataFolder = [store = services.store] { return macroDataFolder(*store); };
    c.home = p.files ? p.files->homeFolder() : fs::path();
    c.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    // Without an environment the work folder stays empty; when the system names no temporary
    // folder, /tmp is used.
    if (p.env) c.workFolder = ClaudeCommand::workFolder(*p.env, ec ? fs::path("/tmp") : temporary);
    // Needs c.home, so it has to come after the home folder is filled in.
    c.machineCheck = MacroCheck::thisMachine(c.home.string());
    c.diskContext = [&store = *services.store, &p] { return SettingCheck::Context::disk(store, p); };
    return c;
}

// The helper gets a raw pointer together with the guard's token, so the link object must stay in
// claudeLink_ as long as the helper may use it.
void AppModel::installClaudeLink() {
    claudeLink_ = std::make_unique<ClaudeLink>(*this);
    claude.setModel(claudeLink_.get(), guard_.token());
}

MacroCheck::Machine AppModel::machineCheck() const {
    return MacroCheck::thisMachine(platform_.files ? platform_.files->homeFolder().string() : std::string());
}

// Setting drafts are checked against the lists as they are in memory now, which may be ahead of
// the files; claudeServices gives the helper a separate context built from the disk.
SettingCheck::Context AppModel::settingContext() const {
    SettingCheck::Context c = SettingCheck::Context::over(platform_);
    c.macros = macros.get();
    c.palettes = palettes.get();
    c.rules = rules.get();
    c.entries = entries.get();
    return c;
}

// --- macro drafts ------------------------------------------------------------------------------------

void AppModel::refreshDrafts() {
    const fs::path folder = MacroDrafts::folder(macroDataFolder(store_));
    const std::vector<fs::path> listed = MacroDrafts::list(folder);
    std::vector<std::string> stamp;
    stamp.reserve(listed.size());
    for (const fs::path& f : listed) stamp.push_back(stampOf(f, modifiedOf(f)));
    // Nothing was added, removed or rewritten since the last look, so the drafts are not loaded
    // again and no notice is repeated.
    if (stamp == draftStamp_) return;
    // The URLs are collected before macroDrafts is replaced; they decide below which drafts are
    // new. A known file that was rewritten is loaded again but not announced, and on the first
    // call every listed draft counts as new.
    std::set<fs::path> known;
    for (const MacroDraft& d : macroDrafts.get()) known.insert(d.url);
    draftStamp_ = std::move(stamp);
    std::vector<MacroDraft> drafts;
    drafts.reserve(listed.size());
    const MacroCheck::Machine machine = machineCheck();
    for (const fs::path& f : listed) {
        drafts.push_back(MacroCheck::load(f, machine));
        if (drafts.back().macro) StepIds::renewRepeats(*drafts.back().macro);
    }
    std::vector<std::string> fresh;
    for (const MacroDraft& d : drafts)
        if (!known.count(d.url)) fresh.push_back(draftName(d));
    macroDrafts.set(drafts);
    // A selected draft whose file has left the folder would point at nothing, so the selection is
    // dropped.
    if (const auto& selected = draftSelection.get()) {
        const bool listedStill =
            std::any_of(drafts.begin(), drafts.end(), [&](const MacroDraft& d) { return d.url == *selected; });
        if (!listedStill) draftSelection.set(std::nullopt);
    }
    if (!fresh.empty()) notice.set(Notice{L("Claude Code からマクロの下書きが届きました（%@）", joined(fresh, L("、"))), false});
}

// Matched by id, not by name: a draft with a known id takes the place of that macro even when it
// was renamed, and one with a new id gives nullopt, meaning it would be added.
std::optional<Macro> AppModel::draftReplaces(const MacroDraft& draft) const {
    if (!draft.macro) return std::nullopt;
    for (const Macro& m : macros.get())
        if (m.id == draft.macro->id) return m;
    return std::nullopt;
}

// Names the first file, in the order palettes, rules, entries, macros, that is about to change but
// is not ready. Lists that stay the same are not looked at, so an unread file blocks only drafts
// that touch it.
std::optional<std::string> AppModel::unreadFile(bool palettesChange, bool rulesChange, bool entriesChange,
                                                bool macrosChange) const {
    if (palettesChange && !palettesFileReady()) return std::string(palettesFileName);
    if (rulesChange && !rulesFileReady()) return std::string(Store::rulesFileName);
    if (entriesChange && !entriesFileReady()) return std::string(Store::entriesFileName);
    if (macrosChange && !macrosFileReady()) return std::string(macrosFileName);
    return std::nullopt;
}

void AppModel::adoptDraft(const MacroDraft& draft) {
    if (!draft.macro) return;
    if (const auto unread = unreadFile(false, false, false, true)) {
        setFailed(L("設定のファイル「%@」を読めていないので、下書きを入れられません", *unread));
        return;
    }
    // Archived first: a draft whose file could not move is not merged, so none is merged twice.
    try {
        MacroDrafts::archive(draft.url, draft.url.parent_path(), "入れた", scheduler_.now());
    } catch (const std::exception& e) {
        setFailed(L("下書きのファイルを「入れた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    // Copied because draft may be an element of macroDrafts, which refreshDrafts replaces before
    // the notice at the end needs the name.
    const Macro adopted = *draft.macro;
    macros.modify([&](std::vector<Macro>& list) {
        const auto at = std::find_if(list.begin(), list.end(), [&](const Macro& m) { return m.id == adopted.id; });
        // Replacing in place keeps the macro's position: with ids A, B, C and a draft for B the
        // order stays A, B, C, while a draft for D goes to the end.
        if (at != list.end()) *at = adopted;
        else list.push_back(adopted);
    });
    draftSelection.set(std::nullopt);
    macroSelection.set(adopted.id);
    claude.clearDone();
    refreshDrafts();
    notice.set(Notice{L("「%@」をマクロに入れました", adopted.name), false});
}

// The file is moved to another folder, not deleted. If the move fails, the selection and the list
// stay as they are, so the draft can still be seen and tried again.
void AppModel::discardDraft(const MacroDraft& draft) {
    try {
        MacroDrafts::archive(draft.url, draft.url.parent_path(), "捨てた", scheduler_.now());
    } catch (const std::exception& e) {
        setFailed(L("下書きのファイルを「捨てた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    draftSelection.set(std::nullopt);
    claude.clearDone();
    refreshDrafts();
}

// --- setting drafts ----------------------------------------------------------------------------------

void AppModel::refreshSettingDrafts(bool force) {
    const fs::path folder = SettingDrafts::folder(macroDataFolder(store_));
    const std::vector<SettingDrafts::Listed> listed = SettingDrafts::list(folder);
    std::vector<std::string> stamp;
    stamp.reserve(listed.size());
    for (const auto& l : listed) stamp.push_back(stampOf(l.file, l.modified));
    if (!force && stamp == settingDraftStamp_) return;
    std::set<fs::path> known;
    for (const SettingDraft& d : settingDrafts.get()) known.insert(d.url);
    settingDraftStamp_ = std::move(stamp);
    const SettingCheck::Context context = settingContext();
    std::vector<SettingDraft> drafts;
    drafts.reserve(listed.size());
    for (const auto& l : listed) drafts.push_back(SettingCheck::load(l.file, context));
    std::vector<std::string> fresh;
    for (const SettingDraft& d : drafts)
        if (!known.count(d.url)) fresh.push_back(d.summary());
    settingDrafts.set(drafts);
    // The draft under review follows its file: it closes when the file is gone and is replaced
    // when the file or its check came out differently. An equal one is not set again, so observers
    // are not woken for nothing.
    if (const auto& reviewed = reviewingDraft.get()) {
        const auto again =
            std::find_if(drafts.begin(), drafts.end(), [&](const SettingDraft& d) { return d.url == reviewed->url; });
        if (again == drafts.end()) reviewingDraft.set(std::nullopt);
        else if (!(*again == *reviewed)) reviewingDraft.set(*again);
    }
    if (!fresh.empty()) notice.set(Notice{L("Claude Code から設定の下書きが届きました（%@）", joined(fresh, L("、"))), false});
}

// Taken by value: the caller's draft may live in reviewingDraft or settingDrafts, both replaced
// below, while its palettes and summary are still needed after that.
void AppModel::adoptSettingDraft(SettingDraft draft) {
    if (!draft.canAdopt()) return;
    // The merge is worked out on copies first, so a refusal or a failed move below leaves every
    // list untouched.
    const SettingDraft::Lists merged = draft.applied(rules.get(), palettes.get(), entries.get());
    const bool palettesChange = merged.palettes != palettes.get();
    const bool rulesChange = merged.rules != rules.get();
    const bool entriesChange = merged.entries != entries.get();
    // Nothing would be saved over a file that did not read, and its next good reading would undo
    // the merge.
    if (const auto unread = unreadFile(palettesChange, rulesChange, entriesChange, false)) {
        setFailed(L("設定のファイル「%@」を読めていないので、下書きを入れられません", *unread));
        return;
    }
    try {
        SettingDrafts::archive(draft.url, draft.url.parent_path(), SettingDrafts::adopted, scheduler_.now());
    } catch (const std::exception& e) {
        setFailed(L("下書きのファイルを「入れた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    if (palettesChange) palettes.set(merged.palettes);
    if (rulesChange) rules.set(merged.rules);
    // The entries go through setEntries, which registers an undo step, saves the file and sets up
    // the keys again.
    if (entriesChange) setEntries(merged.entries, L("設定の読み込み"));
    reviewingDraft.set(std::nullopt);
    claude.clearDone();
    if (!draft.palettes.empty()) paletteSelection.set(draft.palettes.front().palette.id);
    // Forced, since the remaining drafts must be checked against the lists just merged.
    refreshSettingDrafts(true);
    notice.set(Notice{L("下書きを入れました（%@）", draft.summary()), false});
}

// By value for the same reason as in adoptSettingDraft: the review cell is cleared while the draft
// is in use.
void AppModel::discardSettingDraft(SettingDraft draft) {
    try {
        SettingDrafts::archive(draft.url, draft.url.parent_path(), SettingDrafts::discarded, scheduler_.now());
    } catch (const std::exception& e) {
        setFailed(L("下書きのファイルを「捨てた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    reviewingDraft.set(std::nullopt);
    claude.clearDone();
    refreshSettingDrafts(true);
}

void AppModel::showSettingDraft(const std::optional<fs::path>& file) {
    // Lists the folder first, so a draft written a moment ago can be found.
    refreshSettingDrafts(false);
    const std::vector<SettingDraft>& drafts = settingDrafts.get();
    // Without a file the first draft in the list is shown; with an unknown file, or with no
    // drafts, nothing changes.
    auto match = drafts.begin();
    if (file) {
        const fs::path wanted = standard(*file);
        match = std::find_if(drafts.begin(), drafts.end(), [&](const SettingDraft& d) { return standard(d.url) == wanted; });
    }
    if (match == drafts.end()) return;
    const SettingDraft draft = *match;
    const std::vector<DraftArea> areas = draft.areas();
    // The shown feature changes only when the draft touches none of it. A draft for two areas
    // leaves the view alone if either is in front; otherwise the first area's feature is opened.
    const bool shown = std::any_of(areas.begin(), areas.end(), [&](DraftArea a) { return varnok::feature(a) == feature.get(); });
    if (!shown && !areas.empty()) feature.set(varnok::feature(areas.front()));
    reviewingDraft.set(draft);
}

} // namespace varnok
