#pragma once
// The shared macro trash: a deleted macro kept with the remap rules and palette items that ran it,
// so that putting it back brings all of it back, in "macros-trash.json" beside "macros.json". Every
// Mac of the place shares the one file; two Macs' writes are merged by macro id, never overwritten.
//
// The list lives in the model and the file; the only state here is the text of the entries last
// written, kept so that the next write need not encode them again. Main thread.

#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "macro/Macro.h"
#include "palette/KeyPalette.h"
#include "remap/RemapRule.h"
#include "store/Store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace platform { class SystemLog; }

struct PaletteSlot {
    Uuid palette;
    // The item's place in the palette as it was before any item was taken out.
    std::int64_t index = 0;
    PaletteItem item;
    bool operator==(const PaletteSlot&) const = default;
};

struct TrashedMacro {
    Macro macro;
    TimePoint deletedAt = 0;
    std::string machine;
    std::vector<RemapRule> rules;            // in their old order
    std::vector<PaletteSlot> paletteItems;   // palette by palette, item by item
    const Uuid& id() const { return macro.id; }
    bool operator==(const TrashedMacro&) const = default;
};

// What the file holds: the entries that read, newest first, and, as they stand (compact JSON), the
// entries that do not, which are written back after the others and never shown or purged.
struct TrashContent {
    std::vector<TrashedMacro> entries;
    std::vector<std::string> unread;
    bool operator==(const TrashContent&) const = default;
};

namespace MacroTrash {

inline constexpr const char* fileName = "macros-trash.json";

std::filesystem::path file(const Store& store);

// Takes the first macro with the id out of macros (dated now, to the whole second), the rules whose main target runs it out of
// rules and the items that run it out of every palette; none, and nothing changed, without it.
std::optional<TrashedMacro> take(const Uuid& macro, std::vector<Macro>& macros, std::vector<RemapRule>& rules,
                                 std::vector<KeyPalette>& palettes, const std::string& machine, TimePoint now);
// Puts back what is missing: the macro at `at` (clamped; none: the end), the rules at the end, the
// items at their old places (clamped). A negative index or position means the front.
void putBack(const TrashedMacro& entry, std::vector<Macro>& macros, std::vector<RemapRule>& rules,
             std::vector<KeyPalette>& palettes, std::optional<std::int64_t> at = std::nullopt);
// The entries younger than days × 86400 s, in order; one dated in the future stays.
std::vector<TrashedMacro> purge(std::vector<TrashedMacro> entries, TimePoint now, int days);

// Three-way, by macro id, against base (what this Mac last read or wrote): what mine added or
// removed since stays so, what theirs added or removed is taken, and of two different entries of
// one macro the later deletion wins. Newest first.
std::vector<TrashedMacro> merge(const std::vector<TrashedMacro>& base, const std::vector<TrashedMacro>& mine,
                                const std::vector<TrashedMacro>& theirs);

// Throws JsonError for text that is not UTF-8 JSON holding an array.
TrashContent decode(std::string_view text);
// decode's two ways: the entries read straight from the text, none for any text the JSON library
// should see (an entry that does not read, a key twice, a fraction for an integer); and the
// library's reading, entry by entry, which reads the rest and words every error.
std::optional<std::vector<TrashedMacro>> readText(std::string_view text);
TrashContent decodeByLibrary(std::string_view text);
std::string encode(const TrashContent& content);
// The same without gathering the two lists into one content first.
std::string encode(const std::vector<TrashedMacro>& entries, const std::vector<std::string>& unread);

// A missing file is none; one that has not arrived fails. A file that is not an array (or not
// UTF-8) is set aside as "<name>.damaged" (then "-2" …) with a line in the log, and reads as none.
Loaded<TrashContent> load(const Store& store, const std::filesystem::path& file, platform::SystemLog* log);
// Refuses a file that has not arrived; creates the folder; pretty, sorted, atomic.
void save(const Store& store, const TrashContent& content, const std::filesystem::path& file);
void save(const Store& store, const std::vector<TrashedMacro>& entries, const std::vector<std::string>& unread,
          const std::filesystem::path& file);

} // namespace MacroTrash

} // namespace varnok
