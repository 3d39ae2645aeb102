// The file steps: make a folder, move, copy, rename and put in the trash, none replacing anything.
#include "macro/MacroCenter.h"

#include "base/FileMove.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroKinds.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {

bool sameVolume(const fs::path& a, const fs::path& b) {
    struct stat sa{}, sb{};
    // The source is examined without following a link, since the link itself is what moves, while
    // the folder is followed to where it really lies. If either can't be examined the answer is
    // true, which leads to a direct move.
    if (::lstat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return true;
    return sa.st_dev == sb.st_dev;
}

// A copy that lands whole or not at all: written under a hidden name inside the folder, then moved
// into place without replacing anything.
void copyInto(const fs::path& source, const fs::path& target) {
    // Placed beside the target, so the final move stays within one folder and volume.
    const fs::path hidden = target.parent_path() / (".varnok-copy-" + Uuid::random().string());
    std::error_code ec;
    fs::copy(source, hidden, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(hidden, ec);
        throw std::runtime_error(source.string() + ": " + ec.message());
    }
    try {
        // Refuses a target that appeared while the copy was running, even though the caller
        // checked earlier. The hidden copy is then removed and the error passed on.
        moveRefusingExisting(hidden, target);
    } catch (...) {
        fs::remove_all(hidden, ec);
        throw;
    }
}

} // namespace

bool MacroFiles::present(const fs::path& p) {
    std::error_code ec;
    // Looks at the entry itself, so a link whose target is gone still counts as present and its
    // name as taken.
    return fs::exists(fs::symlink_status(p, ec));
}

Task<void> MacroRunner::fileOp(const MacroStep& step, MacroRun& run) {
    using M = MacroFiles::Mode;
    const auto a = around();
    const fs::path source = MacroFiles::resolve(step.path, run.vars, a, s_.home);
    const M mode = MacroFiles::mode(step);
    // Handled before the presence check below, because here a path that doesn't exist yet is the
    // normal case. An existing folder counts as done, and missing parents are created too.
    if (mode == M::mkdir) {
        std::error_code ec;
        if (MacroFiles::present(source)) {
            if (fs::is_directory(source, ec)) co_return;
            throw MacroStepError(L("同じ名前のファイルがあるので、フォルダを作れませんでした: %@", source.string()));
        }
        fs::create_directories(source, ec);
        if (ec) throw std::runtime_error(source.string() + ": " + ec.message());
        co_return;
    }
    if (!MacroFiles::present(source)) {
        // Noted as the step has it, before placeholders and "~" are resolved; the step then ends
        // without an error.
        run.missing.push_back(step.path);
        co_return;
    }
    if (mode == M::move || mode == M::copy) {
        const fs::path folder = MacroFiles::resolve(step.dest, run.vars, a, s_.home);
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            run.missing.push_back(step.dest);
            co_return;
        }
        const fs::path target = folder / fs::path(source).filename();
        if (MacroFiles::present(target)) throw MacroStepError(L("移す先に同じ名前があります: %@", target.string()));
        // Across volumes a move becomes a copy followed by removing the source.
        if (mode == M::move && sameVolume(source, folder)) {
            moveRefusingExisting(source, target);
            co_return;
        }
        // Off the main thread: a large copy must not stall the keys.
        const bool removeSource = mode == M::move;
        // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
        std::function<void()> job = [source, target, removeSource] {
            // The order protects the source: it is removed only once the copy stands under its
            // final name, and a failed copy throws before that.
            copyInto(source, target);
            if (removeSource) {
                std::error_code e;
                fs::remove_all(source, e);
                if (e) throw std::runtime_error(source.string() + ": " + e.message());
            }
        };
        co_await onQueue<void>(*s_.scheduler, "macro-files", std::move(job), run.cancel);
        co_return;
    }
    if (mode == M::rename) {
        const std::string name = trimWhitespace(x(step.dest, run));
        // A slash would make the rename a move into another folder. The new name stays beside the
        // old one: "/a/b.txt" with "c.txt" gives "/a/c.txt".
        if (name.empty() || name.find('/') != std::string::npos) throw MacroStepError(L("新しい名前に「/」は使えません"));
        const fs::path target = fs::path(source).parent_path() / name;
        if (MacroFiles::present(target)) throw MacroStepError(L("同じ名前があります: %@", target.string()));
        moveRefusingExisting(source, target);
        co_return;
    }
    // Only putting in the trash is left at this point. Without a file service it fails rather than
    // deleting the file outright.
    if (!s_.files) throw MacroStepError(L("ゴミ箱に入れられませんでした: %@", source.string()));
    s_.files->moveToTrash(source);
}

} // namespace varnok
