#include "remap/views/RuleTexts.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "base/Text.h"

namespace varnok {

namespace {
std::string trimSpacesAndTabs(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
} // namespace

RuleTexts::RuleTexts(const AppModel& model) : model_(model) {
    // The model's cell is not const, but observing it changes nothing.
    watch_ = const_cast<AppModel&>(model).rules.observe([this] { stale_ = true; });
}

RuleTexts::Texts RuleTexts::make(const RemapRule& rule) {
    Texts t;
    t.from = rule.fromText();
    t.to = rule.toText();
    t.trigger = rule.triggerText();
    t.condition = rule.conditionText();
    t.sortKey = localizedSortKey(t.from, Localization::current().locale);
    t.searched = foldedCase(t.from + " " + t.to + " " + t.trigger + " " + t.condition.value_or(""));
    return t;
}

void RuleTexts::rebuild() const {
    texts_.clear();
    for (const RemapRule& r : model_.rules.get()) texts_.try_emplace(r.id, make(r));
    stale_ = false;
}

const RuleTexts::Texts& RuleTexts::of(const RemapRule& rule) const {
    if (stale_) rebuild();
    auto it = texts_.find(rule.id);
    if (it != texts_.end()) return it->second;
    scratch_ = make(rule);
    return scratch_;
}

std::string RuleTexts::query() const { return foldedCase(trimSpacesAndTabs(model_.remapSearch.get())); }

bool RuleTexts::matches(const RemapRule& rule, const std::string& query) const {
    return query.empty() || of(rule).searched.find(query) != std::string::npos;
}

} // namespace varnok
