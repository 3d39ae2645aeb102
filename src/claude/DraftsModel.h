#pragma once
// The drafts' slice of the model: the macro and setting drafts that Claude Code (or the user) puts
// beside "macros.json", the draft under review, the one Claude Code helper of the program, and
// listing, checking, adopting and discarding the drafts. The drafts are no file of the registry:
// never written, and left where they are by a move of the settings place. Adopting a draft changes
// the lists of the other slices, which the model that owns this one lends it.
//
// Main thread only.

#include "base/Published.h"
#include "claude/ClaudeHelper.h"
#include "claude/SettingDraft.h"
#include "macro/Macro.h"
#include "macro/MacroCheck.h"
#include "settings/Feature.h"
#include "settings/LaunchEntry.h"
#include "store/Notice.h"
#include "store/SliceOwner.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class MacroModel;
class PaletteModel;
class RulesModel;
class Store;
class WeakGuard;
namespace platform { struct Platform; }
namespace MacroURL { struct Action; }

class DraftsModel {
public:
    // What the slice reaches of the model that owns it; asked only once the owner is made.
    class Owner : public virtual SliceOwner {
    public:
        virtual MacroModel& macroSlice() = 0;
        virtual PaletteModel& paletteSlice() = 0;
        virtual RulesModel& rulesSlice() = 0;
        virtual const std::vector<LaunchEntry>& launcherEntries() const = 0;
        virtual bool launcherFileReady() const = 0;
        // Every entry replaced as one undo step.
        virtual void replaceLauncherEntries(std::vector<LaunchEntry> list) = 0;

    protected:
        ~Owner() = default;
    };

    // Each list checked again when its folder changes; every assignment, no effect.
    Published<std::vector<MacroDraft>> macroDrafts;
    Published<std::vector<SettingDraft>> settingDrafts;
    // While set, the page shown presents the review sheet.
    Published<std::optional<SettingDraft>> reviewingDraft;
    // The one Claude Code helper of the program.
    ClaudeHelper claude;

    // The current macros, palettes, rules and entries, against which setting drafts are checked.
    SettingCheck::Context settingContext() const;
    // Re-lists and re-checks when the folder changed (a name or a date).
    void refreshDrafts();
    void refreshSettingDrafts(bool force);
    // The macro the draft would replace (same id), or none.
    std::optional<Macro> draftReplaces(const MacroDraft& draft) const;
    // Adoption archives the file first, then merges: a failed move changes nothing, and a draft is
    // never merged twice. Refused while a file it would change is unread or failed its reading.
    void adoptDraft(const MacroDraft& draft);
    void discardDraft(const MacroDraft& draft);
    // By value: the draft under review is often the one given, and the review ends on the way.
    void adoptSettingDraft(SettingDraft draft);
    void discardSettingDraft(SettingDraft draft);
    // Opens the draft of that file (the first when none is given) for review, on a page it touches.
    void showSettingDraft(const std::optional<std::filesystem::path>& file);
    // An ask, drafts or setting-drafts URL carried out; false for another kind.
    bool handleDraftURL(const MacroURL::Action& action);

    Owner& owner() const { return owner_; }

protected:
    // platform must hold scheduler.
    DraftsModel(Owner& owner, const platform::Platform& platform, const Store& store, ClaudeServices helper);
    ~DraftsModel();
    DraftsModel(const DraftsModel&) = delete;
    DraftsModel& operator=(const DraftsModel&) = delete;

    // Gives the helper its way back here; called by the owner once its guard is made.
    void installClaudeLink();

private:
    class ClaudeLink;

    MacroCheck::Machine machineCheck() const;
    MacroModel& macroModel() const { return owner_.macroSlice(); }
    // The first file among those the merge would change that is not ready to be written.
    std::optional<std::string> unreadFile(bool palettes, bool rules, bool entries, bool macros) const;
    void draftFailed(const std::string& text);

    Owner& owner_;
    const platform::Platform& platform_;
    const Store& store_;
    // The folders' fingerprints at the last refresh ("name|seconds").
    std::vector<std::string> draftStamp_;
    std::vector<std::string> settingDraftStamp_;
    std::unique_ptr<ClaudeLink> claudeLink_;
};

} // namespace varnok
