#pragma once
// "remap-rules.json" through the store: the same folders, cloud checks and writing as every other
// configuration file, with the rules' own document reader (which still takes the older flat form).

#include "remap/RemapRule.h"
#include "store/Store.h"

#include <filesystem>
#include <vector>

namespace varnok {

using RulesLoad = Loaded<std::vector<RemapRule>>;

// By default the rules file of the current mode.
RulesLoad loadRules(const Store& store, const std::filesystem::path& file);
RulesLoad loadRules(const Store& store);
// Throws as Store::save does; nothing is written then.
void saveRules(const Store& store, const std::vector<RemapRule>& rules, const std::filesystem::path& file);
void saveRules(const Store& store, const std::vector<RemapRule>& rules);

} // namespace varnok
