// A user-defaults file on Linux: it loads, or it is set aside whole; what loaded writes back.

#include "FuzzTarget.h"
#include "ScratchFolder.h"
#include "base/Files.h"
#include "base/Json.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualSystemLog.h"

#include <filesystem>

// Writes the input as a defaults file and opens it. Either the file was moved aside with its bytes
// unchanged, or its keys are read as several types, one value is added, and a second instance on
// the same folder must agree with the first.
VARNOK_FUZZ_TARGET(user_defaults) {
    using namespace varnok;
    namespace fs = std::filesystem;
    // Emptied for each run, so a damaged file left by an earlier input cannot be taken for this
    // one's.
    const fs::path folder = fuzz::emptyScratchFolder();
    const fs::path file = folder / "fuzz.domain.json";
    writeFileAtomically(file, std::string(input));

    platform::VirtualSystemLog log;
    platform::DesktopUserDefaults defaults(folder, "fuzz.domain", "own.domain", log);
    const fs::path aside = folder / "fuzz.domain.json.damaged";
    if (fs::exists(aside)) {
        FUZZ_CHECK(!fs::exists(file));
        FUZZ_CHECK(readFile(aside) == input);
        return;
    }
    for (const std::string& key : defaults.keys()) {
        (void)defaults.boolValue(key);
        (void)defaults.integer(key);
        (void)defaults.doubleValue(key);
        (void)defaults.string(key);
        (void)defaults.stringArray(key);
        (void)defaults.dictionary(key);
        (void)defaults.data(key);
    }
    // Taken before the write, so the loop at the end covers the keys that came from the input.
    const auto before = defaults.keys();
    defaults.set("fuzz.written", true);

    // The first instance is still alive, so the new value must have reached the file during set,
    // not at destruction.
    platform::DesktopUserDefaults again(folder, "fuzz.domain", "own.domain", log);
    // What the program wrote itself must load and not be set aside.
    FUZZ_CHECK(!fs::exists(aside));
    FUZZ_CHECK(again.boolValue("fuzz.written") == true);
    for (const std::string& key : before) {
        FUZZ_CHECK(again.has(key));
        FUZZ_CHECK(again.string(key) == defaults.string(key));
        FUZZ_CHECK(again.integer(key) == defaults.integer(key));
        FUZZ_CHECK(again.doubleValue(key) == defaults.doubleValue(key));
        FUZZ_CHECK(again.dictionary(key) == defaults.dictionary(key));
        FUZZ_CHECK(again.data(key) == defaults.data(key));
    }
}
