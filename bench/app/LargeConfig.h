/*
 * Builds settings lists of any asked size from loop counters alone and saves them through a Store,
 * so the same counts give the same key numbers, names and texts each time. writeLargeConfig is the
 * entry point: it makes the launcher entries itself, takes the other lists from the three
 * builders, and writes each list to its own file in the given folder. The builders touch no disk
 * and share no state, so they can also be called alone for a list in memory.
 */
#pragma once
// The large configuration the start-up is measured on: `count` launcher entries and `count` rules,
// and optionally macros (10 steps, 2 triggers each) and palettes (10 items each), written where a
// Store would read them.

#include "macro/MacrosFile.h"
#include "palette/PalettesFile.h"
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
        // Splitting the counter into remainder and quotient keeps every pair of numbers different:
        // i = 125 gives 5 and 1, while i = 5 gives 5 and 0.
        RemapRule r = RemapRule::make(true, static_cast<std::uint32_t>(i % 120), static_cast<std::uint64_t>(i / 120),
                                      RemapTrigger::press);
        r.target.key = KeyCombo{53, 0};
        rules.push_back(std::move(r));
    }
    return rules;
}

inline std::vector<Macro> largeMacros(int count) {
    std::vector<Macro> list;
    for (int i = 0; i < count; ++i) {
        Macro m = Macro::make("マクロ " + std::to_string(i));
        for (int j = 0; j < 10; ++j) {
            // The ten steps take the enum values 0, 2, 4 up to 18, so reordering MacroStep::Kind
            // changes which kinds are written.
            MacroStep s = MacroStep::make(static_cast<MacroStep::Kind>(j * 2));
            s.text = "手順 {日時:yyyy-MM-dd} " + std::to_string(j);
            m.steps.push_back(std::move(s));
        }
        m.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, ""),
                      MacroTrigger::make(MacroTrigger::Kind::abbr, "MAC" + std::to_string(i))};
        list.push_back(std::move(m));
    }
    return list;
}

inline std::vector<KeyPalette> largePalettes(int count) {
    std::vector<KeyPalette> list;
    for (int i = 0; i < count; ++i) {
        std::vector<PaletteItem> items;
        for (int j = 0; j < 10; ++j)
            items.push_back(PaletteItem::make(PaletteItem::Kind::text, "項目 " + std::to_string(j), "本文 " + std::to_string(j)));
        list.push_back(KeyPalette::make("パレット " + std::to_string(i), std::move(items)));
    }
    return list;
}

inline void writeLargeConfig(const Store& store, const std::filesystem::path& folder, int count, int macros = 0,
                             int palettes = 0) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < count; ++i) {
        LaunchEntry e = LaunchEntry::make("App " + std::to_string(i), "/Applications/App.app", "com.example.app");
        // No two entries share a combination: i = 75 gives 25 and 0x300, i = 999 gives 49 and
        // 0x2700. Adding multiples of 0x200 never clears the 0x100 bit.
        e.key = KeyCombo{static_cast<std::uint32_t>(i % 50), static_cast<std::uint32_t>(0x100 + (i / 50) * 0x200)};
        entries.push_back(std::move(e));
    }
    store.save(entries, folder / Store::entriesFileName);
    saveRules(store, largeRules(count), folder / Store::rulesFileName);
    // A count of 0 writes nothing, so a macros or palettes file already in the folder stays as it
    // was.
    if (macros > 0) saveMacros(store, largeMacros(macros), folder / macrosFileName);
    if (palettes > 0) savePalettes(store, largePalettes(palettes), folder / palettesFileName);
}

} // namespace varnok::bench
