#pragma once
// The remap rules' slice of the model: the rules with their cache and their file, the rule under
// edit, the remap page's group and search, whether Karabiner-Elements runs, and the rule editor's
// operations. The model that owns the slice registers the file with the others and registers the
// keys again after every change; it lends the launcher's entries and the system's keys, which a
// rule's warning compares against.
//
// Main thread only.

#include "base/Published.h"
#include "remap/RemapGroup.h"
#include "remap/RemapRule.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"
#include "store/CacheNote.h"
#include "store/ModelFile.h"
#include "store/SliceOwner.h"
#include "window/WindowAction.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class ModelFiles;
class WeakGuard;
namespace platform { struct Platform; class UserDefaults; }

class RulesModel {
public:
    // An application the user picked for a group of its own.
    struct PickedApp {
        std::string bundleID;   // empty when the bundle has none
        std::string name;
    };

    // What the slice reaches of the model that owns it; asked only once the owner is made.
    class Owner : public virtual SliceOwner {
    public:
        // The rules file was read (or failed to): the conflict copies are looked at again.
        virtual void rulesRead() = 0;
        virtual const std::vector<LaunchEntry>& launcherEntries() const = 0;
        // The keys the system itself holds.
        virtual const std::unordered_set<KeyCombo>& systemKeys() const = 0;
        // None when the user cancels or nothing can ask.
        virtual std::optional<PickedApp> pickApplication(const std::string& prompt) = 0;

    protected:
        ~Owner() = default;
    };

    static constexpr const char* karabinerTool = "/usr/bin/pgrep";
    static constexpr const char* karabinerProcess = "Karabiner-Console-User-Server";

    // Every assignment, an equal list too: cached, written to its file when it may be, keys
    // registered again.
    Published<std::vector<RemapRule>> rules;
    Published<std::optional<RemapRule>> editingRule;           // every assignment, no effect
    Published<RemapGroup> remapGroup;                          // every assignment, no effect
    Published<std::string> remapSearch;                        // every assignment, no effect
    Published<bool> karabinerRunning;                          // every assignment, no effect

    int rulesOn() const;
    // Whether any rule is on, without counting them all (the 3 s poll asks).
    bool anyRuleOn() const;
    std::vector<RemapGroup> remapGroups(std::optional<RemapSection> section = std::nullopt) const;
    std::vector<RemapRule> rulesIn(const RemapGroup& group) const;
    std::vector<RemapRule> rulesIn(const RemapGroup& group, std::optional<RemapSection> section) const;
    // Whether rulesIn(group, section) holds the rule: for lists too long to copy.
    static bool isIn(const RemapRule& rule, const RemapGroup& group, std::optional<RemapSection> section);
    std::vector<RemapRule> windowKeys(WindowAction action) const;
    // The rules that start the presentation tool's action.
    std::vector<RemapRule> presentKeys(PresentAction action) const;
    std::vector<RemapRule> clipboardKeys() const;
    std::string groupName(const RemapGroup& group, std::optional<RemapSection> section) const;
    std::string groupName(const RemapGroup& group) const;
    bool matchesSearch(const RemapRule& rule) const;
    std::optional<std::string> remapWarning(const RemapRule& rule) const;
    void saveRule(const RemapRule& rule);
    void deleteRule(const RemapRule& rule);
    void removeApp(const std::string& bundleID);
    void addAppForRemap();
    // Asks in the background whether Karabiner-Elements runs; karabinerRunning follows the answer.
    void refreshKarabiner();
    bool rulesFileReady() const { return rulesFile_->ready(); }

    Owner& owner() const { return owner_; }

protected:
    // The user-defaults key of the rules' cached text.
    static constexpr const char* rulesCacheKey = "remapRules";

    // platform must hold defaults; start: the rules held before the file is read.
    RulesModel(Owner& owner, const platform::Platform& platform, std::vector<RemapRule> start);
    ~RulesModel() = default;
    RulesModel(const RulesModel&) = delete;
    RulesModel& operator=(const RulesModel&) = delete;

    // The cached rules, else those the settings of an earlier version ask for.
    static std::vector<RemapRule> cachedRules(const platform::UserDefaults& defaults);
    void registerRulesFile(ModelFiles& files);

    ModelFile<std::vector<RemapRule>>* rulesFile_ = nullptr;
    // The note that the cache is the file's content, so that a start reads the file only when it changed.
    CacheNote rulesNote_;

private:
    void rulesChanged(const std::vector<RemapRule>& now);
    // The rules cache also notes the rules file it was last in step with (its modification date),
    // so that a start over an unchanged file decodes the rules once, from the cache.
    void noteRulesInStep(const std::filesystem::path& file, std::optional<TimePoint> modified);

    Owner& owner_;
    const platform::Platform& platform_;
    bool rulesCacheWritten_ = false;   // this run wrote the cache of the rules held
    std::optional<std::string> pendingAppGroup_;
    bool karabinerAsking_ = false;
};

} // namespace varnok
