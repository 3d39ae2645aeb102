#pragma once
// One setting draft as checked: the rules, palettes and launcher entries a draft file proposes,
// with what is wrong in words. Never stored; the file is the stored form and is read again
// whenever it changes.

#include "palette/KeyPalette.h"
#include "remap/RemapRule.h"
#include "settings/DraftArea.h"
#include "settings/LaunchEntry.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct SettingDraft {
    struct PaletteChange {
        // new: a palette of its own; replace: in place of the palette with its id; append: its items
        // after those of the palette with its id.
        enum class Mode { new_, replace, append };
        KeyPalette palette;
        Mode mode = Mode::new_;
        bool operator==(const PaletteChange&) const = default;
    };

    std::filesystem::path url;   // also the draft's identity
    std::string note{};
    std::optional<std::string> error{};   // the file as a whole cannot be used; the lists are empty
    std::vector<RemapRule> rules{};
    std::vector<PaletteChange> palettes{};
    std::vector<LaunchEntry> entries{};
    std::vector<std::string> problems{};   // each keeps the draft from being adopted
    std::vector<std::string> warnings{};
    // Every current macro and palette and each palette the draft creates, by id: what rules name.
    std::map<Uuid, std::string> names{};

    // The rule as one sentence, palettes and macros named from `names`, then the live tables.
    std::string sentence(const RemapRule& rule) const;
    std::size_t count() const { return rules.size() + palettes.size() + entries.size(); }
    bool canAdopt() const { return !error && problems.empty() && count() > 0; }
    // The areas touched, in the order swap, launcher, remap, palette; all four when none is.
    std::vector<DraftArea> areas() const;
    // "入れ替え 2件・割り当て 1件"; the file's name when the draft holds nothing.
    std::string summary() const;

    struct Lists {
        std::vector<RemapRule> rules;
        std::vector<KeyPalette> palettes;
        std::vector<LaunchEntry> entries;
        bool operator==(const Lists&) const = default;
    };
    // The current lists with the draft merged in: an element with the id of one already there
    // takes its place, any other is appended.
    Lists applied(std::vector<RemapRule> rules, std::vector<KeyPalette> palettes,
                  std::vector<LaunchEntry> entries) const;

    bool operator==(const SettingDraft&) const = default;
};

} // namespace varnok
