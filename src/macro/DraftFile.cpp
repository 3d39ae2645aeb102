#include "macro/DraftFile.h"

#include "base/L10n.h"

#include <fstream>

namespace varnok::DraftFile {

Read read(const std::filesystem::path& file) {
    Read r;
    std::ifstream in(file, std::ios::binary);
    if (!in) return r;
    // Read in pieces up to one byte past the limit, which tells a file at the limit from a longer
    // one, even one that grows while it is read.
    std::string bytes;
    char piece[64 * 1024];
    while (bytes.size() <= sizeLimit && in.read(piece, sizeof piece).gcount() > 0) {
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) return r;
    if (bytes.size() > sizeLimit) {
        r.outcome = Read::Outcome::tooLarge;
        return r;
    }
    if (bytes.empty()) return r;
    r.outcome = Read::Outcome::read;
    r.bytes = std::move(bytes);
    return r;
}

std::string unreadableText() { return L("ファイルを読めませんでした（まだ届いていないか、空です）"); }
std::string tooLargeText() { return L("ファイルが大きすぎて読めません（8 MB まで）"); }

} // namespace varnok::DraftFile
