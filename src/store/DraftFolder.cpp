#include "store/DraftFolder.h"

#include "base/FileMove.h"
#include "base/Files.h"
#include "base/HeldFolder.h"
#include "base/Text.h"
#include "store/Store.h"

#include <system_error>

namespace varnok::DraftFolder {

namespace fs = std::filesystem;

void archive(const fs::path& draft, const fs::path& draftsFolder, const std::string& into, TimePoint now,
             std::string_view timeZoneId) {
    // Both folders held without following a link: one planted in the shared folder would take the
    // draft, or the folder it is filed into, elsewhere.
    const HeldFolder drafts = HeldFolder::openLast(draftsFolder, true, 0700);
    const HeldFolder target = drafts.sub(into, true, 0700);
    const HeldFolder from = draft.parent_path().lexically_normal() == draftsFolder.lexically_normal()
                                ? HeldFolder::openLast(draftsFolder, false)
                                : HeldFolder::openLast(draft.parent_path(), false);
    const std::string stamp = formatDate(now, "yyyyMMdd-HHmmss", "en_US_POSIX", timeZoneId);
    from.moveRefusingExisting(draft.filename().string(), target, stamp + "-" + draft.filename().string());
}

void installGuide(const fs::path& file, const std::string& text, unsigned mode, unsigned folderMode) {
    try {
        const HeldFolder folder = HeldFolder::openLast(file.parent_path(), true, folderMode);
        const std::string name = file.filename().string();
        if (folder.has(Store::placeholder(fs::path(name)).filename().string())) return;
        // A link in its place is replaced, never written through.
        if (const PlainFile there = folder.read(name); there.state == PlainFile::State::read && (there.bytes.empty() || there.bytes == text))
            return;
        folder.write(name, text, mode);
    } catch (const FileError&) {
    }
}

} // namespace varnok::DraftFolder
