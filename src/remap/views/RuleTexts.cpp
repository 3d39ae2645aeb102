#include "remap/views/RuleTexts.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "base/Text.h"

namespace varnok {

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
    t.searched = foldedCase(t.from + " " + t.to + " " + t.trigger + " " + t.condition.value_or(""));
    return t;
}

void RuleTexts::rebuild() const {
    std::map<Uuid, Made> next;
    for (const RemapRule& r : model_.rules.get()) {
        if (next.contains(r.id)) continue;
        auto old = made_.find(r.id);
        if (old != made_.end() && old->second.rule == r) next.emplace(r.id, std::move(old->second));
        else next.emplace(r.id, Made{r, make(r), std::nullopt});
    }
    made_ = std::move(next);
    stale_ = false;
}

const RuleTexts::Texts& RuleTexts::of(const RemapRule& rule) const {
    if (stale_) rebuild();
    auto it = made_.find(rule.id);
    if (it != made_.end()) return it->second.texts;
    scratch_ = make(rule);
    return scratch_;
}

const std::string& RuleTexts::sortKey(const RemapRule& rule) const {
    const Texts& t = of(rule);
    auto it = made_.find(rule.id);
    if (it == made_.end()) return scratchKey_ = localizedSortKey(t.from, Localization::current().locale);
    if (!it->second.sortKey) it->second.sortKey = localizedSortKey(t.from, Localization::current().locale);
    return *it->second.sortKey;
}

std::string RuleTexts::query() const { return foldedCase(trimWhitespace(model_.remapSearch.get())); }

bool RuleTexts::matches(const RemapRule& rule, const std::string& query) const {
    return query.empty() || of(rule).searched.find(query) != std::string::npos;
}

} // namespace varnok
