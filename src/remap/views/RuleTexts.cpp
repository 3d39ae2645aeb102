/*
 * Keeps the display, sort and search strings of the model's rules ready for reuse. A change of the
 * rules only sets a stale flag; the next find() rebuilds the map, and of(), sortKey() and
 * searched() all go through find(). The references they return point into the map or the scratch
 * members, so they must not be held across a change of the rules.
 */
#include "remap/views/RuleTexts.h"

#include "remap/RulesModel.h"
#include "base/L10n.h"
#include "base/Text.h"

namespace varnok {

RuleTexts::RuleTexts(const RulesModel& model) : model_(model) {
    // The model's cell is not const, but observing it changes nothing.
    watch_ = const_cast<RulesModel&>(model).rules.observe([this] { stale_ = true; });
}

RuleTexts::Texts RuleTexts::make(const RemapRule& rule) {
    Texts t;
    t.from = rule.fromText();
    t.to = rule.toText();
    t.trigger = rule.triggerText();
    t.condition = rule.conditionText();
    return t;
}

namespace {

std::string searchedOf(const RuleTexts::Texts& t) {
    return foldedCase(t.from + " " + t.to + " " + t.trigger + " " + t.condition.value_or(""));
}

} // namespace

// An entry is carried over, with its sort key and search text, only if its rule still compares
// equal; otherwise the texts are made anew and those two wait for their first use. Of rules
// sharing an id, the first wins.
void RuleTexts::rebuild() const {
    std::unordered_map<Uuid, Made> next;
    next.reserve(model_.rules.get().size());
    for (const RemapRule& r : model_.rules.get()) {
        if (next.contains(r.id)) continue;
        auto old = made_.find(r.id);
        if (old != made_.end() && old->second.rule == r) next.emplace(r.id, std::move(old->second));
        else next.emplace(r.id, Made{r, make(r), std::nullopt, std::nullopt});
    }
    made_ = std::move(next);
    stale_ = false;
}

RuleTexts::Made* RuleTexts::find(const RemapRule& rule) const {
    if (stale_) rebuild();
    auto it = made_.find(rule.id);
    return it == made_.end() ? nullptr : &it->second;
}

const RuleTexts::Texts& RuleTexts::of(const RemapRule& rule) const {
    if (Made* made = find(rule)) return made->texts;
    scratch_ = make(rule);
    return scratch_;
}

const std::string& RuleTexts::sortKey(const RemapRule& rule) const {
    Made* made = find(rule);
    if (!made) return scratchKey_ = localizedSortKey(of(rule).from, Localization::current().locale);
    if (!made->sortKey) made->sortKey = localizedSortKey(made->texts.from, Localization::current().locale);
    return *made->sortKey;
}

const std::string& RuleTexts::searched(const RemapRule& rule) const {
    Made* made = find(rule);
    if (!made) return scratchSearched_ = searchedOf(of(rule));
    if (!made->searched) made->searched = searchedOf(made->texts);
    return *made->searched;
}

std::string RuleTexts::query() const { return foldedCase(trimWhitespace(model_.remapSearch.get())); }

// The query must already be folded, as query() does, since the search compares it byte for byte.
bool RuleTexts::matches(const RemapRule& rule, const std::string& query) const {
    return query.empty() || searched(rule).find(query) != std::string::npos;
}

} // namespace varnok
