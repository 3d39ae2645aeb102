#pragma once
// The "place" area: where this machine's own data folder lives and the one-time move of the folder
// older versions used, exercised on a private scratch folder; only the last check reads the real
// local folder.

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

void localFolderTests(Runner& runner, const PlaceLinks& links);
// Over the runner's core.
void localFolderTests(Runner& runner);

} // namespace varnok::SelfTest
