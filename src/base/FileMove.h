#pragma once
// Moving a file or folder without ever replacing what is at the target: rename() would replace a
// file silently, and a target that appears between a check and the move must stay untouched.

#include "base/Files.h"

namespace varnok {

// Throws FileError when something is at `to` already, and for the system's other reasons. Both
// paths must be on one file system.
void moveRefusingExisting(const fs::path& from, const fs::path& to);

} // namespace varnok
