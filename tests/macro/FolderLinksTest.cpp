// Whoever can write the shared folder can put a link to a folder of their choosing where the
// program keeps a sub-folder of its own. Each such sub-folder linked to a canary folder outside:
// the program refuses it with a message, and the canary keeps exactly what it held.

#include "base/Files.h"
#include "base/HeldFolder.h"
#include "macro/MacroCheck.h"
#include "macro/MacroHistory.h"
#include "macro/MacroRunLog.h"
#include "macro/MacrosFile.h"
#include "store/DraftFolder.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Every file and folder under a folder with its bytes ("/" for a folder), links not followed.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fs::relative(it->path(), folder).string();
        out[name] = it->is_directory() ? "/" : readFile(it->path());
    }
    return out;
}

class FolderLinksTest : public ::testing::Test, public SimulatedDesktop {
public:
    FolderLinksTest() : SimulatedDesktop("folder-links"), store(platform) {
        services.defaults.set("syncMode", std::string("dropbox"));
        fs::create_directories(store.folder());
        // Outside the shared folder: what the link's maker would have this Mac write into.
        fs::create_directories(canary / "Studio");
        std::ofstream(canary / "keep.txt") << "canary";
        std::ofstream(canary / "Studio" / "keep.txt") << "canary";
        std::ofstream(canary / "Studio.jsonl") << R"({"at":"2026-01-01T00:00:00Z","id":"ID","macro":"m","result":"ok","trigger":"t"})" "\n";
        before = contents(canary);
    }
    // Puts the link where the program keeps the folder named by `inside`.
    void link(const fs::path& inside, const fs::path& to) {
        fs::create_directories((store.folder() / inside).parent_path());
        fs::create_directory_symlink(to, store.folder() / inside);
    }
    bool logged(std::string_view text) const {
        const auto lines = services.log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    Store store;
    fs::path canary = root / "canary";
    std::map<std::string, std::string> before;
    std::vector<Macro> macros{Macro::make("秘密のコマンド")};
};

TEST_F(FolderLinksTest, TheRunLogFolderThatIsALinkIsNeitherWrittenNorRead) {
    link("マクロの記録", canary);
    MacroRunLog log(store, clock, "Studio", [] { return 30; }, "UTC");
    log.setLog(&services.log);
    log.append(MacroRunEntry{MacroRunLog::format(clock.now(), "UTC"), "m", "ID", "キー", "ok", {}, {}});
    clock.runPending();
    EXPECT_EQ(contents(canary), before);
    EXPECT_TRUE(logged("リンク"));
    // The canary's own log is not read as this Mac's.
    EXPECT_TRUE(log.last("ID", 5).empty());
}

TEST_F(FolderLinksTest, TheHistoryFoldersThatAreLinksGetNoSnapshot) {
    for (const fs::path& inside : {fs::path("マクロの履歴"), fs::path("マクロの履歴") / "Studio"}) {
        SCOPED_TRACE(inside.string());
        std::error_code ec;
        fs::remove_all(store.folder() / "マクロの履歴", ec);
        services.log.clear();
        link(inside, inside == "マクロの履歴" ? canary : canary / "Studio");
        MacroHistory history(store, clock, &services.log, "Studio", "UTC");
        history.seed(macros, clock.now());
        history.record(macros, clock.now() + 3600);
        EXPECT_EQ(contents(canary), before);
        EXPECT_TRUE(logged("リンク"));
    }
}

TEST_F(FolderLinksTest, TheDraftFoldersThatAreLinksGetNoGuide) {
    for (const char* folder : {MacroDrafts::folderName, "設定の下書き"}) {
        SCOPED_TRACE(folder);
        link(folder, canary);
        DraftFolder::installGuide(store.folder() / folder / MacroDrafts::guideName, "書き方", 0600, 0700);
        EXPECT_EQ(contents(canary), before);
        fs::remove(store.folder() / folder);
    }
}

TEST_F(FolderLinksTest, ADraftIsNotFiledIntoAFolderThatIsALink) {
    const fs::path drafts = MacroDrafts::folder(store.folder());
    fs::create_directories(drafts);
    std::ofstream(drafts / "下書き.json") << "{}";
    link(fs::path(MacroDrafts::folderName) / "入れた", canary);
    EXPECT_THROW(MacroDrafts::archive(drafts / "下書き.json", drafts, "入れた", clock.now()), FolderLinkError);
    EXPECT_EQ(contents(canary), before);
    EXPECT_TRUE(fs::exists(drafts / "下書き.json"));

    // The drafts folder itself a link: the draft in it stays where it is as well.
    fs::remove(drafts / "入れた");
    const fs::path elsewhere = root / "elsewhere";
    fs::rename(drafts, elsewhere);
    fs::create_directory_symlink(elsewhere, drafts);
    EXPECT_THROW(MacroDrafts::archive(drafts / "下書き.json", drafts, "入れた", clock.now()), FolderLinkError);
    EXPECT_EQ(contents(elsewhere), (std::map<std::string, std::string>{{"下書き.json", "{}"}}));
}

// Made with the umask of most systems, the history is as private as the settings files.
TEST_F(FolderLinksTest, TheHistoryIsPrivateUnderTheUsualUmask) {
    const mode_t old = ::umask(022);
    MacroHistory history(store, clock, &services.log, "Studio", "UTC");
    history.seed(macros, clock.now());
    history.record(macros, clock.now() + 3600);
    ::umask(old);
    const fs::path top = store.folder() / "マクロの履歴";
    ASSERT_EQ(history.entries().size(), 1u);
    for (const fs::path& p : {top, top / "Studio", history.entries().front().url}) {
        struct stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << p;
    }
}

} // namespace
} // namespace varnok::testing
