#pragma once
// A sample history for the snapshots and for trying the picker: texts of several lines, pictures
// with their files and one entry without an application, dated back from now.

#include "base/Scheduler.h"

#include <filesystem>

namespace varnok {

namespace platform { class Images; }

namespace ClipboardSample {
// Writes "クリップボード" with its file and pictures into folder (a local configuration folder);
// throws FileError.
void write(const std::filesystem::path& folder, int count, TimePoint now, const platform::Images& images);
} // namespace ClipboardSample

} // namespace varnok
