#pragma once
// The setting-drafts folder "設定の下書き" beside "macros.json": where Claude Code writes drafts and
// the user may put them by hand, the archive folders "入れた" and "捨てた", and the guide that tells
// Claude Code how to write a draft.

#include "base/Scheduler.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::SettingDrafts {

inline constexpr const char* folderName = "設定の下書き";
inline constexpr const char* guideName = "書き方（Claude Code 向け）.md";
inline constexpr const char* adopted = "入れた";
inline constexpr const char* discarded = "捨てた";

std::filesystem::path folder(const std::filesystem::path& macroDataFolder);

struct Listed {
    std::filesystem::path file;
    std::optional<TimePoint> modified;   // what tells the model a draft changed
    bool operator==(const Listed&) const = default;
};
// The ".json" files directly in the folder (any case), hidden ones left out, by name in plain byte
// order; nothing when the folder is missing or does not list. Creates nothing.
std::vector<Listed> list(const std::filesystem::path& draftsFolder);
// Into draftsFolder/into as "yyyyMMdd-HHmmss-<name>", the time in timeZoneId (the system's when
// empty); throws FileError and never replaces, so the draft stays where it was on failure.
void archive(const std::filesystem::path& draft, const std::filesystem::path& draftsFolder, const std::string& into,
             TimePoint now, std::string_view timeZoneId = {});
// Writes the guide atomically unless it is there already as it is, or not yet arrived (a cloud
// placeholder or an empty file); never fails.
void installGuide(const std::filesystem::path& draftsFolder);
const std::string& guideText();

} // namespace varnok::SettingDrafts
