/*
 * Finds the drafts waiting in one folder, and hands archiving and the writing of the guide to
 * DraftFolder. Listing reads names and times but opens no draft, and nothing is kept between
 * calls, so each call shows the folder as it is then.
 */
#include "claude/SettingDrafts.h"

#include "base/Text.h"
#include "store/DraftFolder.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace varnok::SettingDrafts {

namespace fs = std::filesystem;

fs::path folder(const fs::path& macroDataFolder) { return macroDataFolder / folderName; }

std::vector<Listed> list(const fs::path& draftsFolder) {
    std::vector<Listed> out;
    std::error_code ec;
    // The error-code forms report a failed open or step through ec instead of throwing.
    for (fs::directory_iterator it(draftsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        if (toLowerFull(path.extension().string()) != ".json") continue;
        Listed listed{path, std::nullopt};
        std::error_code timeError;
        const auto time = it->last_write_time(timeError);
        // A file whose time cannot be read is still listed, with no modified time.
        if (!timeError)
            listed.modified =
                std::chrono::duration<double>(std::chrono::file_clock::to_sys(time).time_since_epoch()).count();
        out.push_back(std::move(listed));
    }
    // A listing that broke off part way is dropped whole, so a caller never takes half a folder
    // for all of it.
    if (ec) return {};
    std::stable_sort(out.begin(), out.end(),
                     [](const Listed& a, const Listed& b) { return a.file.filename().string() < b.file.filename().string(); });
    return out;
}

void archive(const fs::path& draft, const fs::path& draftsFolder, const std::string& into, TimePoint now,
             std::string_view timeZoneId) {
    DraftFolder::archive(draft, draftsFolder, into, now, timeZoneId);
}

void installGuide(const fs::path& draftsFolder) { DraftFolder::installGuide(draftsFolder / guideName, guideText(), 0600, 0700); }

} // namespace varnok::SettingDrafts
