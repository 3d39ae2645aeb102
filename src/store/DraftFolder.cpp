#include "store/DraftFolder.h"

#include "base/FileMove.h"
#include "base/Files.h"
#include "base/Text.h"
#include "store/Store.h"

#include <system_error>

namespace varnok::DraftFolder {

namespace fs = std::filesystem;

void archive(const fs::path& draft, const fs::path& draftsFolder, const std::string& into, TimePoint now,
             std::string_view timeZoneId) {
    const fs::path target = draftsFolder / into;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) throw FileError(target.string() + ": " + ec.message());
    const std::string stamp = formatDate(now, "yyyyMMdd-HHmmss", "en_US_POSIX", timeZoneId);
    moveRefusingExisting(draft, target / (stamp + "-" + draft.filename().string()));
}

void installGuide(const fs::path& file, const std::string& text, unsigned mode, unsigned folderMode) {
    std::error_code ec;
    if (fs::exists(Store::placeholder(file), ec)) return;
    if (auto size = fileSize(file)) {
        if (*size == 0) return;
        try {
            if (readFile(file) == text) return;
        } catch (const FileError&) {
        }
    }
    try {
        writeFileAtomically(file, text, mode, folderMode);
    } catch (const FileError&) {
    }
}

} // namespace varnok::DraftFolder
