// Any bytes unpacked as an update archive: whatever lands stays inside the folder, and no link,
// device or FIFO lands at all.

#include "FuzzTarget.h"
#include "ScratchFolder.h"
#include "update/SafeUnpack.h"

#include <fstream>

VARNOK_FUZZ_TARGET(update_archive) {
    namespace fs = std::filesystem;
    const fs::path& scratch = varnok::fuzz::emptyScratchFolder();
    std::ofstream(scratch / "a.zip", std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    varnok::UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x", {1000, 1 << 20});
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch, ec)) {
        const auto name = e.path().filename();
        FUZZ_CHECK(name == "a.zip" || name == "x");
    }
    for (auto it = fs::recursive_directory_iterator(scratch / "x", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
    }
}
