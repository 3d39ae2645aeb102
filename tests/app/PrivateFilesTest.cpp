// Over a fresh home with the umask of most systems (022), every file and folder the program writes
// of the user's settings, history, run log, drafts and board is closed to others: files 0600,
// folders 0700, in this Mac's folder and in the shared one.

#include "support/AppModelFixture.h"
#include "base/Files.h"
#include "macro/MacroHistory.h"
#include "macro/MacroRunLog.h"
#include "macro/MacrosFile.h"
#include "present/WhiteboardStore.h"

#include <sys/stat.h>

namespace varnok::testing {
namespace {

class PrivateFilesTest : public ModelFixture {
public:
    PrivateFilesTest() : old(::umask(022)) {}
    ~PrivateFilesTest() override { ::umask(old); }

    // What the program writes in the place: every kind of file, as a user's day makes them.
    void useEverything() {
        AppModel& m = loaded();
        m.addPalette("文章");
        m.addMacro("月次");
        m.addMacro("消す");
        m.deleteMacro(m.macros->back().id);
        m.saveRule(keyRule(4, 5));
        m.setEntries({entry("Mail")}, "");
        m.flushWrites();
        clock.runPending();
        MacroHistory history(*store, clock, &services.log, "Studio", "UTC");
        history.seed(m.macros->toVector(), clock.now());
        history.record(m.macros->toVector(), clock.now() + 3600);
        MacroRunLog log(*store, clock, "Studio", [] { return 30; }, "UTC");
        log.append(MacroRunEntry{log.now(), "月次", "ID", "キー", "ok", {}, {}});
        clock.runPending();
        WhiteboardStore board(*store, &services.log);
        WhiteboardStore::save(DrawPage{}, board.file());
        clock.advance(AppModel::pollInterval);
    }

    // Every file and folder under folder that is not private, with its mode.
    static std::vector<std::string> open(const fs::path& folder, std::size_t& seen) {
        std::vector<std::string> out;
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            ++seen;
            const unsigned want = S_ISDIR(st.st_mode) ? 0700u : 0600u;
            if ((st.st_mode & 0777) != want) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%o", st.st_mode & 0777);
                out.push_back(fs::relative(it->path(), folder).string() + " " + mode);
            }
        }
        return out;
    }

    mode_t old;
};

TEST_F(PrivateFilesTest, InThisMacsFolder) {
    useEverything();
    std::size_t seen = 0;
    EXPECT_EQ(open(localFolder(), seen), std::vector<std::string>{});
    // The history, the run log, the drafts' guides, the board and the settings files all were there.
    EXPECT_GE(seen, 14u);
    EXPECT_TRUE(fs::exists(localFolder() / "マクロの履歴" / "Studio"));
    EXPECT_TRUE(fs::exists(localFolder() / "マクロの記録" / "Studio.jsonl"));
}

TEST_F(PrivateFilesTest, InTheSharedFolder) {
    useSharedMode();
    useEverything();
    std::size_t seen = 0;
    EXPECT_EQ(open(sharedFolder(), seen), std::vector<std::string>{});
    EXPECT_GE(seen, 12u);
    EXPECT_TRUE(fs::exists(sharedFolder() / "マクロの履歴" / "Studio"));
}

} // namespace
} // namespace varnok::testing
