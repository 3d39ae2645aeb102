#pragma once
// The large configuration the start-up is measured on: `count` launcher entries and `count` rules,
// written where a Store would read them.

#include "remap/RulesFile.h"
#include "settings/LaunchEntry.h"
#include "store/Store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnok::bench {

inline std::vector<RemapRule> largeRules(int count) {
    std::vector<RemapRule> rules;
    for (int i = 0; i < count; ++i) {
        RemapRule r = RemapRule::make(true, static_cast<std::uint32_t>(i % 120), static_cast<std::uint64_t>(i / 120),
                                      RemapTrigger::press);
        r.target.key = KeyCombo{53, 0};
        rules.push_back(std::move(r));
    }
    return rules;
}

inline void writeLargeConfig(const Store& store, const std::filesystem::path& folder, int count) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < count; ++i) {
        LaunchEntry e = LaunchEntry::make("App " + std::to_string(i), "/Applications/App.app", "com.example.app");
        e.key = KeyCombo{static_cast<std::uint32_t>(i % 50), static_cast<std::uint32_t>(0x100 + (i / 50) * 0x200)};
        entries.push_back(std::move(e));
    }
    store.save(entries, folder / Store::entriesFileName);
    saveRules(store, largeRules(count), folder / Store::rulesFileName);
}

} // namespace varnok::bench
