// The drafts' slice: listing and checking the macro and setting drafts when their folders change,
// announcing new ones, adopting and discarding them, opening a setting draft for review; and the
// Claude Code helper's way back to the model.

#include "claude/DraftsModel.h"
#include "macro/StepIds.h"
#include "base/L10n.h"
#include "base/Scheduler.h"
#include "base/Text.h"
#include "base/WeakGuard.h"
#include "claude/SettingDrafts.h"
#include "macro/MacroModel.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "palette/PaletteModel.h"
#include "palette/PalettesFile.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "remap/RulesModel.h"
#include "store/Store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {

// The fingerprint of one draft, compared by the refresh methods to see whether a folder changed. A
// date of 12.9 on "a.json" gives "a.json|12". A file whose date cannot be read counts as second 0,
// so it still has an entry in the stamp, and a date that reads later changes it.
std::string stampOf(const fs::path& file, std::optional<TimePoint> modified) {
    const long long seconds = modified ? static_cast<long long>(std::floor(*modified)) : 0;
    return file.filename().string() + "|" + std::to_string(seconds);
}

// The file clock may count from another epoch than the system clock, so the time is converted
// before it becomes seconds. A file that vanished or cannot be asked gives none instead of
// throwing.
std::optional<TimePoint> modifiedOf(const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
}

// Paths are compared only after both sides went through here, so a symbolic link or a ".." in one
// spelling does not hide a match. weakly_canonical also takes a path whose last parts do not
// exist; if it fails, the path is tidied as text alone.
fs::path standard(const fs::path& p) {
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

// A draft that did not read has no macro and therefore no name, so its file name stands in for the
// notice.
std::string draftName(const MacroDraft& draft) { return draft.macro ? draft.macro->name : draft.url.filename().string(); }

std::string errorText(const std::exception& e) { return e.what(); }

} // namespace

// The helper sees the model only through the ClaudeModel interface, and each call is passed
// straight on. The object holds a plain reference, so it is of use only while the DraftsModel that
// owns it lives.
class DraftsModel::ClaudeLink final : public ClaudeModel {
public:
    explicit ClaudeLink(DraftsModel& model) : model_(model) {}
    SettingCheck::Context settingContext() override { return model_.settingContext(); }
    void refreshDrafts() override { model_.refreshDrafts(); }
    void selectMacroDraft(const fs::path& file) override {
        const fs::path wanted = standard(file);
        // Selects the path as the list holds it, not as the caller spelled it, because
        // refreshDrafts later compares the selection with d.url exactly. Without a match the
        // selection stays as it was.
        for (const MacroDraft& d : model_.macroDrafts.get())
            if (standard(d.url) == wanted) {
                model_.macroModel().draftSelection.set(d.url);
                return;
            }
    }
    void showSettingDraft(const std::optional<fs::path>& file) override { model_.showSettingDraft(file); }

private:
    DraftsModel& model_;
};

DraftsModel::DraftsModel(Owner& owner, const platform::Platform& platform, const Store& store, ClaudeServices helper)
    : macroDrafts(std::vector<MacroDraft>{}),
      settingDrafts(std::vector<SettingDraft>{}),
      reviewingDraft(std::nullopt),
      claude(std::move(helper)),
      owner_(owner),
      platform_(platform),
      store_(store) {}

// Defined here, where ClaudeLink is a complete type: the header only declares it, and the
// unique_ptr could not delete it there.
DraftsModel::~DraftsModel() = default;

// The true marks the notice as a failure; arrivals and successful adoptions pass false.
void DraftsModel::draftFailed(const std::string& text) { owner_.noticeCell().set(Notice{text, true}); }

void DraftsModel::installClaudeLink() {
    // The helper gets a bare pointer while claudeLink_ keeps the ownership, together with a token
    // from the owner's guard. That guard must exist by now, which is why this is not done in the
    // constructor.
    claudeLink_ = std::make_unique<ClaudeLink>(*this);
    claude.setModel(claudeLink_.get(), owner_.modelGuard().token());
}

MacroCheck::Machine DraftsModel::machineCheck() const {
    return MacroCheck::thisMachine(platform_.files ? platform_.files->homeFolder().string() : std::string());
}

SettingCheck::Context DraftsModel::settingContext() const {
    // The app lookups come from the platform, the lists from the live slices and not from their
    // files, so a draft is checked against what the program holds at this moment.
    SettingCheck::Context c = SettingCheck::Context::over(platform_);
    c.macros = macroModel().macros.get().toVector();
    c.palettes = owner_.paletteSlice().palettes.get();
    c.rules = owner_.rulesSlice().rules.get();
    c.entries = owner_.launcherEntries();
    return c;
}

// --- macro drafts ------------------------------------------------------------------------------------

void DraftsModel::refreshDrafts() {
    const fs::path folder = MacroDrafts::folder(macroDataFolder(store_));
    const std::vector<fs::path> listed = MacroDrafts::list(folder);
    std::vector<std::string> stamp;
    stamp.reserve(listed.size());
    for (const fs::path& f : listed) stamp.push_back(stampOf(f, modifiedOf(f)));
    // An unchanged folder ends here, before any draft is parsed or published, so frequent calls
    // stay cheap and no notice is repeated.
    if (stamp == draftStamp_) return;
    // The paths known so far are noted before the list is replaced. A draft that was only edited
    // keeps its path and is checked again without being announced; on the first refresh the list
    // is empty, so whatever is found counts as new.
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
    // A selection whose file has left the folder is dropped, so it cannot point at a draft that is
    // no longer listed.
    if (const auto& selected = macroModel().draftSelection.get()) {
        const bool listedStill =
            std::any_of(drafts.begin(), drafts.end(), [&](const MacroDraft& d) { return d.url == *selected; });
        if (!listedStill) macroModel().draftSelection.set(std::nullopt);
    }
    if (!fresh.empty()) owner_.noticeCell().set(Notice{L("Claude Code からマクロの下書きが届きました（%@）", joined(fresh, L("、"))), false});
}

// Matched by id alone: a renamed macro is still the one replaced, and an equal name under another
// id is not.
std::optional<Macro> DraftsModel::draftReplaces(const MacroDraft& draft) const {
    if (!draft.macro) return std::nullopt;
    for (const Macro& m : macroModel().macros.get())
        if (m.id == draft.macro->id) return m;
    return std::nullopt;
}

// The flags say which lists a merge would touch. Files that stay unchanged are not asked about, so
// a palettes file that is not ready does not hold back a draft of rules alone. Only the first hit
// is named, in the order palettes, rules, launcher, macros.
std::optional<std::string> DraftsModel::unreadFile(bool palettesChange, bool rulesChange, bool entriesChange,
                                                bool macrosChange) const {
    if (palettesChange && !owner_.paletteSlice().palettesFileReady()) return std::string(palettesFileName);
    if (rulesChange && !owner_.rulesSlice().rulesFileReady()) return std::string(Store::rulesFileName);
    if (entriesChange && !owner_.launcherFileReady()) return std::string(Store::entriesFileName);
    if (macrosChange && !macroModel().macrosFileReady()) return std::string(macrosFileName);
    return std::nullopt;
}

void DraftsModel::adoptDraft(const MacroDraft& draft) {
    if (!draft.macro) return;
    if (const auto unread = unreadFile(false, false, false, true)) {
        draftFailed(L("設定のファイル「%@」を読めていないので、下書きを入れられません", *unread));
        return;
    }
    // Archived first: a draft whose file could not move is not merged, so none is merged twice.
    try {
        MacroDrafts::archive(draft.url, draft.url.parent_path(), "入れた", platform_.scheduler->now());
    } catch (const std::exception& e) {
        draftFailed(L("下書きのファイルを「入れた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    // A copy, because the argument may be an element of macroDrafts, and refreshDrafts below
    // replaces that list before the name is used in the last notice.
    const Macro adopted = *draft.macro;
    // A macro with the same id is replaced where it stands and keeps its place in the list; any
    // other is added at the end.
    macroModel().macros.modify([&](MacroSeries& list) {
        const MacroSeries& read = list;
        const auto at = std::find_if(read.begin(), read.end(), [&](const Macro& m) { return m.id == adopted.id; });
        if (at != read.end()) list.edit(at.index()) = adopted;
        else list.push_back(adopted);
    });
    macroModel().draftSelection.set(std::nullopt);
    macroModel().macroSelection.set(adopted.id);
    claude.clearDone();
    refreshDrafts();
    owner_.noticeCell().set(Notice{L("「%@」をマクロに入れました", adopted.name), false});
}

void DraftsModel::discardDraft(const MacroDraft& draft) {
    try {
        // As in adoptDraft, a failed move returns early and leaves list and selection alone. The
        // draft is not read after refreshDrafts, so no copy is needed here.
        MacroDrafts::archive(draft.url, draft.url.parent_path(), "捨てた", platform_.scheduler->now());
    } catch (const std::exception& e) {
        draftFailed(L("下書きのファイルを「捨てた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    macroModel().draftSelection.set(std::nullopt);
    claude.clearDone();
    refreshDrafts();
}

// --- setting drafts ----------------------------------------------------------------------------------

void DraftsModel::refreshSettingDrafts(bool force) {
    const fs::path folder = SettingDrafts::folder(macroDataFolder(store_));
    const std::vector<SettingDrafts::Listed> listed = SettingDrafts::list(folder);
    std::vector<std::string> stamp;
    stamp.reserve(listed.size());
    for (const auto& l : listed) stamp.push_back(stampOf(l.file, l.modified));
    // Force passes over the stamp because a setting draft's findings depend on the current lists
    // as well as on its file. After an adoption the remaining drafts may read differently although
    // their names and dates are the same.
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
    // The draft under review follows its file: gone from the folder, the review ends; read
    // differently, the new reading takes its place; equal, nothing is assigned.
    if (const auto& reviewed = reviewingDraft.get()) {
        const auto again =
            std::find_if(drafts.begin(), drafts.end(), [&](const SettingDraft& d) { return d.url == reviewed->url; });
        if (again == drafts.end()) reviewingDraft.set(std::nullopt);
        else if (!(*again == *reviewed)) reviewingDraft.set(*again);
    }
    if (!fresh.empty()) owner_.noticeCell().set(Notice{L("Claude Code から設定の下書きが届きました（%@）", joined(fresh, L("、"))), false});
}

void DraftsModel::adoptSettingDraft(SettingDraft draft) {
    if (!draft.canAdopt()) return;
    PaletteModel& palettes = owner_.paletteSlice();
    RulesModel& rules = owner_.rulesSlice();
    // Merged on paper first, because only the comparison with the current lists tells which of
    // them would change. Nothing is stored until the files are known to be ready and the draft is
    // archived, so a refusal leaves draft and lists as they were.
    const SettingDraft::Lists merged = draft.applied(rules.rules.get(), palettes.palettes.get(), owner_.launcherEntries());
    const bool palettesChange = merged.palettes != palettes.palettes.get();
    const bool rulesChange = merged.rules != rules.rules.get();
    const bool entriesChange = merged.entries != owner_.launcherEntries();
    // Nothing would be saved over a file that did not read, and its next good reading would undo
    // the merge.
    if (const auto unread = unreadFile(palettesChange, rulesChange, entriesChange, false)) {
        draftFailed(L("設定のファイル「%@」を読めていないので、下書きを入れられません", *unread));
        return;
    }
    try {
        SettingDrafts::archive(draft.url, draft.url.parent_path(), SettingDrafts::adopted, platform_.scheduler->now());
    } catch (const std::exception& e) {
        draftFailed(L("下書きのファイルを「入れた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    // Only lists that differ are assigned; a draft repeating rules that already exist touches no
    // list.
    if (palettesChange) palettes.palettes.set(merged.palettes);
    if (rulesChange) rules.rules.set(merged.rules);
    if (entriesChange) owner_.replaceLauncherEntries(merged.entries);
    reviewingDraft.set(std::nullopt);
    claude.clearDone();
    // Works for an extended palette too, since readPalette gives the change the id of the palette
    // it matched.
    if (!draft.palettes.empty()) palettes.paletteSelection.set(draft.palettes.front().palette.id);
    refreshSettingDrafts(true);
    owner_.noticeCell().set(Notice{L("下書きを入れました（%@）", draft.summary()), false});
}

void DraftsModel::discardSettingDraft(SettingDraft draft) {
    try {
        SettingDrafts::archive(draft.url, draft.url.parent_path(), SettingDrafts::discarded, platform_.scheduler->now());
    } catch (const std::exception& e) {
        draftFailed(L("下書きのファイルを「捨てた」へ移せませんでした（%@）", errorText(e)));
        return;
    }
    reviewingDraft.set(std::nullopt);
    claude.clearDone();
    refreshSettingDrafts(true);
}

void DraftsModel::showSettingDraft(const std::optional<fs::path>& file) {
    // Refreshed first, so a draft written a moment ago can be found.
    refreshSettingDrafts(false);
    const std::vector<SettingDraft>& drafts = settingDrafts.get();
    // Without a file the first listed draft is meant; with an empty list begin equals end, and the
    // call returns without effect.
    auto match = drafts.begin();
    if (file) {
        const fs::path wanted = standard(*file);
        match = std::find_if(drafts.begin(), drafts.end(), [&](const SettingDraft& d) { return standard(d.url) == wanted; });
    }
    if (match == drafts.end()) return;
    const SettingDraft draft = *match;
    const std::vector<DraftArea> areas = draft.areas();
    // The current page stays if the draft touches it. Otherwise the page of its first area is
    // shown, set before the review opens; a draft without areas leaves the page alone.
    const bool shown = std::any_of(areas.begin(), areas.end(), [&](DraftArea a) { return varnok::feature(a) == owner_.shownFeature().get(); });
    if (!shown && !areas.empty()) owner_.shownFeature().set(varnok::feature(areas.front()));
    reviewingDraft.set(draft);
}

bool DraftsModel::handleDraftURL(const MacroURL::Action& action) {
    using Kind = MacroURL::Action::Kind;
    switch (action.kind) {
    case Kind::ask:
        macroModel().macroRequest.set(action.text);
        owner_.shownFeature().set(Feature::macro);
        claude.draftText.set(action.text);
        // A counter and not a flag: a second ask moves it from 4 to 5 to 6, so it changes even
        // when the text is the same as before.
        claude.focusRequest.set(claude.focusRequest.get() + 1);
        return true;
    case Kind::drafts:
        owner_.shownFeature().set(Feature::macro);
        // Must precede the selection, which takes the first draft of the list just read.
        refreshDrafts();
        macroModel().draftSelection.set(macroDrafts.get().empty()
                                            ? std::nullopt
                                            : std::optional<fs::path>(macroDrafts.get().front().url));
        return true;
    case Kind::settingDrafts:
        showSettingDraft(std::nullopt);
        return true;
    default:
        return false;
    }
}

} // namespace varnok
