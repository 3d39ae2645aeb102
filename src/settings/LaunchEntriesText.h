#pragma once
// The launcher's entries file read straight from its text, without the JSON library's document in
// between: at a thousand entries the document costs ten times the rest of the reading.

#include "settings/LaunchEntry.h"

#include <optional>
#include <string_view>
#include <vector>

namespace varnok {

// The entries, read as the library reads a std::vector<LaunchEntry>; none for any text the library
// should see: every error, and the rare forms (a key twice, a fraction for an integer, very deep
// unknown values) whose reading is the library's to decide.
std::optional<std::vector<LaunchEntry>> readLaunchEntriesText(std::string_view text);

// The entries file's text read: directly when it can be, else by the library, which throws
// JsonError with its usual message.
std::vector<LaunchEntry> decodeLaunchEntries(std::string_view text);

} // namespace varnok
