#pragma once
// What the two drafts folders (macros, settings) do alike with the files Claude Code leaves there.

#include "base/Scheduler.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok::DraftFolder {

// Into draftsFolder/into as "yyyyMMdd-HHmmss-<name>", the time in timeZoneId (the system's when
// empty); throws FileError and never replaces, so the draft stays where it was on failure.
void archive(const std::filesystem::path& draft, const std::filesystem::path& draftsFolder, const std::string& into,
             TimePoint now, std::string_view timeZoneId = {});

// Writes the guide atomically unless it is there already as it is, or not yet arrived (a cloud
// placeholder or an empty file); never fails.
void installGuide(const std::filesystem::path& file, const std::string& text, unsigned mode, unsigned folderMode);

} // namespace varnok::DraftFolder
