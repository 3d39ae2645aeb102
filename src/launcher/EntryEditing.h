#pragma once
// The entry editor's rules, apart from its window: when an entry can be saved, the warning under its
// key, and what choosing an application, a file or an excluded application does to the copy.

#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

namespace platform { class FileInfo; }

namespace EntryEditing {

bool canSave(const LaunchEntry& entry);
// Against the entries as saved: another enabled one with the same key and press count, else a key
// the system uses.
std::optional<std::string> keyWarning(const LaunchEntry& entry, const std::vector<LaunchEntry>& saved,
                                      const std::unordered_set<KeyCombo>& systemCombos);
// A display name without its trailing ".app" ("My.appliance.app" gives "My.appliance").
std::string withoutAppSuffix(const std::string& name);
// path with the home folder's part at its start written "~", by whole components.
std::string homeRelative(const std::filesystem::path& path, const std::filesystem::path& home);
// The application at chosen becomes the entry's; a name derived from the previous one (or none)
// follows it, a typed one stays.
void chooseApp(LaunchEntry& entry, const std::filesystem::path& chosen, const platform::FileInfo& files);
// Appends the bundle's identifier once; a file that is no bundle changes nothing.
void chooseExcluded(LaunchEntry& entry, const std::filesystem::path& chosen, const platform::FileInfo& files);

} // namespace EntryEditing

} // namespace varnok
