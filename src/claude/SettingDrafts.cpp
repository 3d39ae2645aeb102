#include "claude/SettingDrafts.h"

#include "base/FileMove.h"
#include "base/Files.h"
#include "base/Text.h"
#include "store/Store.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace varnok::SettingDrafts {

namespace fs = std::filesystem;

fs::path folder(const fs::path& macroDataFolder) { return macroDataFolder / folderName; }

std::vector<Listed> list(const fs::path& draftsFolder) {
    std::vector<Listed> out;
    std::error_code ec;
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
        if (!timeError)
            listed.modified =
                std::chrono::duration<double>(std::chrono::file_clock::to_sys(time).time_since_epoch()).count();
        out.push_back(std::move(listed));
    }
    if (ec) return {};
    std::stable_sort(out.begin(), out.end(),
                     [](const Listed& a, const Listed& b) { return a.file.filename().string() < b.file.filename().string(); });
    return out;
}

void archive(const fs::path& draft, const fs::path& draftsFolder, const std::string& into, TimePoint now,
             std::string_view timeZoneId) {
    const fs::path target = draftsFolder / into;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) throw FileError(target.string() + ": " + ec.message());
    const std::string stamp = formatDate(now, "yyyyMMdd-HHmmss", "en_US_POSIX", timeZoneId);
    moveRefusingExisting(draft, target / (stamp + "-" + draft.filename().string()));
}

void installGuide(const fs::path& draftsFolder) {
    const fs::path file = draftsFolder / guideName;
    std::error_code ec;
    if (fs::exists(Store::placeholder(file), ec)) return;
    if (auto size = fileSize(file)) {
        if (*size == 0) return;
        try {
            if (readFile(file) == guideText()) return;
        } catch (const FileError&) {
        }
    }
    try {
        writeFileAtomically(file, guideText());
    } catch (const FileError&) {
    }
}

} // namespace varnok::SettingDrafts
