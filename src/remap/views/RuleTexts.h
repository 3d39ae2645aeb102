#pragma once
// The texts of every rule of the model, made once per change of the rules, and then only for the
// rules that changed: the remap pages redraw their lists and keyboard on every change and every
// search keystroke, and a rule's texts (names of keys and applications, the sentence parts) cost far
// more than the filtering and sorting around them.

#include "base/Subscription.h"
#include "base/Uuid.h"
#include "remap/RemapRule.h"

#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class RulesModel;

class RuleTexts {
public:
    struct Texts {
        std::string from;
        std::string to;
        std::string trigger;
        std::optional<std::string> condition;
    };

    explicit RuleTexts(const RulesModel& model);
    RuleTexts(const RuleTexts&) = delete;
    RuleTexts& operator=(const RuleTexts&) = delete;

    // The texts of a rule of the model, found by its id; a rule the model does not hold gets texts
    // made now and kept only until the next such call.
    const Texts& of(const RemapRule& rule) const;
    // The order of `from` as a file manager orders names; made at the first sort after a change.
    const std::string& sortKey(const RemapRule& rule) const;
    // The search text trimmed and folded; empty when every rule matches.
    std::string query() const;
    bool matches(const RemapRule& rule, const std::string& query) const;
    // The four texts joined with spaces, case folded: made at the first search after a change.
    const std::string& searched(const RemapRule& rule) const;
    const RulesModel& model() const { return model_; }

    static Texts make(const RemapRule& rule);

private:
    void rebuild() const;

    const RulesModel& model_;
    mutable bool stale_ = true;
    struct Made {
        RemapRule rule;   // as the texts were made from it
        Texts texts;
        std::optional<std::string> sortKey;
        std::optional<std::string> searched;
    };
    Made* find(const RemapRule& rule) const;

    mutable std::unordered_map<Uuid, Made> made_;
    mutable Texts scratch_;
    mutable std::string scratchKey_, scratchSearched_;
    Subscription watch_;
};

} // namespace varnok
