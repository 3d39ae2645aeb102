/*
 * Checks the move of the local data folder from its old place to the one named after the bundle
 * identifier. Three checks call the store's move on folders laid out under a private scratch root:
 * a normal move, a refused one and one where the target already exists. Each asks for its own
 * setup first, because a move changes the folders. The last check only compares the path the store
 * uses, and the scratch root is removed after it.
 */
#include "selftest/suites/PlaceSuite.h"

#include "app/Core.h"
#include "app/Engines.h"
#include "platform/BundleInfo.h"
#include "platform/FileSystem.h"
#include "checks/SelfTest.h"
#include "selftest/Runner.h"
#include "selftest/suites/SuiteHelpers.h"
#include "store/Store.h"

#include <system_error>

namespace varnok::SelfTest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoScratch = "一時フォルダを作れませんでした（varnok-place-）";

// The status is taken without following links, so a link whose target is gone still counts as
// present. A path that cannot be examined counts as absent.
bool placeExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

// Adds the note about the scratch folder to a detail, or returns the note alone when there is no
// detail.
std::string withNoScratch(std::string detail) {
    return detail.empty() ? kNoScratch : detail + "・" + kNoScratch;
}

} // namespace

void localFolderTests(Runner& runner, const PlaceLinks& links) {
    const std::string bundleID = links.bundle ? links.bundle->identifier().value_or(std::string()) : std::string();
    const std::optional<fs::path> root = makePrivateFolder("varnok-place-");
    // Without an identifier the store's own one names the target, so the move checks can still
    // run. Only the last check insists on a real identifier.
    const std::string newName = bundleID.empty() ? std::string(Store::ownBundleID) : bundleID;
    const Store* store = links.store;

    {
        bool moved = false;
        bool ok = false;
        if (root && store) {
            const auto [o, n] = placeSetup(*root, newName);
            moved = store->moveLocalFolder(o, n, false);
            // Success means a true move and not a copy: the old folder must be gone and both the
            // macro file and the clipboard folder must have arrived.
            ok = moved && !placeExists(o) && placeExists(n / "macros.json") && placeExists(n / "クリップボード");
        }
        const std::string detail = std::string("移した ") + (moved ? "true" : "false");
        runner.record("この Mac だけの置き場所: 前の「Varnok」の中身を、アプリの ID のフォルダへ移す（クリップボードの履歴も）", ok,
                      root ? detail : withNoScratch(detail));
    }
    {
        bool ok = false;
        if (root && store) {
            const auto [o, n] = placeSetup(*root, newName);
            // The same setup as above with only the last argument changed to true. The move must
            // now be refused, the old files kept and no target folder created.
            const bool moved = store->moveLocalFolder(o, n, true);
            ok = !moved && placeExists(o / "macros.json") && !placeExists(n);
        }
        runner.record("この Mac だけの置き場所: 前の置き場所がTorven版のもの（公開版から見て）なら、持っていかない（陽性対照）", ok,
                      root ? std::string() : withNoScratch({}));
    }
    {
        bool ok = false;
        if (root && store) {
            const auto [o, n] = placeSetup(*root, newName);
            std::error_code ec;
            // Even an empty target folder blocks the move. The macro file has to stay in the old
            // folder and must not appear in the new one.
            fs::create_directories(n, ec);
            const bool moved = store->moveLocalFolder(o, n, false);
            ok = !moved && placeExists(o / "macros.json") && !placeExists(n / "macros.json");
        }
        runner.record("この Mac だけの置き場所: 新しい置き場所がもうあれば、上書きしない", ok,
                      root ? std::string() : withNoScratch({}));
    }
    {
        const fs::path p = store ? store->localFolder() : fs::path();
        bool right = true;
        // With a test directory set, the store's folder is not compared with the application
        // support path, and only the identifier is still required.
        if (store && !store->testDir())
            right = links.files && p == links.files->applicationSupportFolder() / bundleID;
        runner.record("この Mac だけの置き場所: アプリの ID のフォルダを使う（" + bundleID + "）",
                      store && right && !bundleID.empty(), p.string());
    }
    if (root) removeFile(*root);
}

void localFolderTests(Runner& runner) {
    // Without a core the links stay null and the checks are recorded as failures instead of
    // dereferencing them.
    PlaceLinks links;
    if (runner.core) {
        links.store = &runner.core->engines().store;
        links.files = runner.core->platform().files;
        links.bundle = runner.core->platform().bundle;
    }
    localFolderTests(runner, links);
}

} // namespace varnok::SelfTest
