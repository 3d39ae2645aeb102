#pragma once
// The "place" area: where this machine's own data folder lives and the one-time move of the folder
// older versions used, exercised on a private scratch folder; only the last check reads the real
// local folder.

#include <filesystem>
#include <optional>
#include <utility>

namespace varnok {
class Store;
namespace platform {
class BundleInfo;
class FileSystem;
} // namespace platform
} // namespace varnok

namespace varnok::SelfTest {

class Runner;

struct PlaceLinks {
    const Store* store = nullptr;
    const platform::FileSystem* files = nullptr;
    const platform::BundleInfo* bundle = nullptr;
};

// Empties root and builds the old folder ("Varnok" with "クリップボード" and a "macros.json" of
// "[]") in it; the old and the new folder (root / the bundle identifier), the latter not made.
std::pair<std::filesystem::path, std::filesystem::path> placeSetup(const std::filesystem::path& root,
                                                                   const std::string& bundleID);

void localFolderTests(Runner& runner, const PlaceLinks& links);

} // namespace varnok::SelfTest
