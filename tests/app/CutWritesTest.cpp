// Saves cut short (a kill during the write) leave "<file>.tmp-<n>" beside the file. The next start
// clears this program's own: in this Mac's folder those whose process ended or that are a day old,
// in the shared folder only those of the files this Mac writes there and only a day after, so that
// another Mac's write in progress is never touched.

#include "support/AppModelFixture.h"
#include "base/Files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace varnok::testing {
namespace {

class CutWritesTest : public ModelFixture {
public:
    CutWritesTest() { services.host.setMachineName("Studio"); }
    // A leftover dated age seconds before the virtual clock's now.
    fs::path leftover(const fs::path& file, const std::string& tail, double age) {
        fs::path path = file;
        path += ".tmp-" + tail;
        write(path, "cut");
        fs::last_write_time(path, std::chrono::file_clock::from_sys(
                                      std::chrono::system_clock::from_time_t(static_cast<std::time_t>(clock.now() - age))));
        return path;
    }
    static std::string ended() {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return std::to_string(child);
    }
    const std::string running = std::to_string(::getppid());
};

TEST_F(CutWritesTest, TheStartClearsOnlyItsOwnLeftovers) {
    useSharedMode();
    const fs::path local = localFolder(), shared = sharedFolder();
    const std::string gone = ended();
    // This Mac's folder: an ended writer's and a day-old one go, a running writer's stays.
    const fs::path endedLocal = leftover(local / "window-settings.json", gone + "-1", 60);
    const fs::path oldLocal = leftover(local / "whiteboard.json", "77", 2 * 86400);
    const fs::path runningLocal = leftover(local / "whiteboard.json", running + "-2", 60);
    // The shared folder: another Mac's write may be in progress under any number.
    const fs::path youngShared = leftover(shared / "macros.json", gone + "-3", 60);
    const fs::path oldShared = leftover(shared / "macros.json", gone + "-4", 2 * 86400);
    const fs::path oldRunLog = leftover(shared / "マクロの記録" / "Studio.jsonl", "5", 2 * 86400);
    const fs::path othersRunLog = leftover(shared / "マクロの記録" / "Office.jsonl", "6", 2 * 86400);
    const fs::path oldHistory = leftover(shared / "マクロの履歴" / "Studio" / "20260101-000000.json", "7", 2 * 86400);
    const fs::path notOurs = leftover(shared / "notes.txt", "8", 2 * 86400);

    loaded();
    for (const fs::path& p : {endedLocal, oldLocal, oldShared, oldRunLog, oldHistory})
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : {runningLocal, youngShared, othersRunLog, notOurs}) EXPECT_TRUE(fs::exists(p)) << p;
}

} // namespace
} // namespace varnok::testing
