// A folder held by a handle: a link on the way is refused, a link planted after the folder was
// opened does not redirect a write, and the temporary files of cut writes are cleared by age or by
// their process, only those of the names given.

#include "base/Files.h"
#include "base/HeldFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok {
namespace {

class HeldFolderTest : public ::testing::Test {
protected:
    HeldFolderTest() {
        std::string pattern = (fs::temp_directory_path() / "held-folder-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root = pattern;
        fs::create_directories(canary);
        std::ofstream(canary / "keep.txt") << "canary";
    }
    ~HeldFolderTest() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::string> canaryNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(canary)) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path root;
    fs::path canary = root / "canary";
};

TEST_F(HeldFolderTest, ALinkOnTheWayIsRefusedAndNothingIsMadeThrough) {
    fs::create_directories(root / "shared");
    fs::create_directory_symlink(canary, root / "shared" / "log");
    EXPECT_THROW(HeldFolder::open(root / "shared", "log", true), FolderLinkError);
    EXPECT_THROW(HeldFolder::open(root / "shared", fs::path("log") / "Studio", true), FolderLinkError);
    EXPECT_THROW(HeldFolder::openLast(root / "shared" / "log", true), FolderLinkError);
    EXPECT_EQ(canaryNames(), std::vector<std::string>{"keep.txt"});
    // A link to a file in the folder's place is refused the same way.
    std::ofstream(root / "file") << "x";
    fs::create_symlink(root / "file", root / "shared" / "fileLink");
    EXPECT_THROW(HeldFolder::open(root / "shared", "fileLink", true), FolderLinkError);
}

TEST_F(HeldFolderTest, ALinkPlantedAfterTheOpeningDoesNotRedirectTheWrite) {
    const HeldFolder held = HeldFolder::open(root / "shared", "log", true);
    // Between the check and the write, the folder is moved away and a link takes its name.
    fs::rename(root / "shared" / "log", root / "moved");
    fs::create_directory_symlink(canary, root / "shared" / "log");
    held.write("Studio.jsonl", "line\n");
    EXPECT_EQ(canaryNames(), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(readFile(root / "moved" / "Studio.jsonl"), "line\n");
    // A file link inside is neither read through nor written through.
    fs::create_symlink(canary / "keep.txt", root / "moved" / "other.jsonl");
    EXPECT_EQ(held.read("other.jsonl").state, PlainFile::State::other);
    held.write("other.jsonl", "mine\n");
    EXPECT_EQ(readFile(canary / "keep.txt"), "canary");
    EXPECT_THROW(held.write("../escape", "x"), FileError);
}

TEST_F(HeldFolderTest, NewFilesAndFoldersArePrivateWhateverTheUmask) {
    const mode_t old = ::umask(022);
    const HeldFolder held = HeldFolder::open(root, fs::path("a") / "b", true, 0700);
    held.write("f", "x", 0600);
    ::umask(old);
    for (const fs::path& p : {root / "a", root / "a" / "b", root / "a" / "b" / "f"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << p;
    }
}

TEST(TemporaryNames, TellTheFileAndTheProcess) {
    const std::string made = temporaryName("macros.json");
    const auto read = parseTemporaryName(made);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, "macros.json");
    EXPECT_EQ(read->process, static_cast<long>(::getpid()));
    const auto older = parseTemporaryName("macros.json.tmp-123456789");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->target, "macros.json");
    EXPECT_EQ(older->process, std::nullopt);
    for (const char* other : {"macros.json", ".tmp-1", "macros.json.tmp-", "macros.json.tmp-x", "macros.json.tmp-1-",
                              "macros.json.tmp-1-x", "a.tmp-1234567890-1"})
        EXPECT_FALSE(parseTemporaryName(other)) << other;
}

// A process that has ended: its number, once reaped.
long endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(HeldFolderTest, CutWritesGoByAgeOrByTheirEndedProcessOnly) {
    const HeldFolder held = HeldFolder::open(root, "f", true);
    const double now = 2000000000;
    const long ended = endedProcess();
    const std::string running = std::to_string(::getppid());   // the test's parent runs
    struct Case {
        std::string name;
        double age;
        bool goesOwn, goesShared;
    };
    const std::vector<Case> cases = {
        {"macros.json.tmp-" + std::to_string(ended) + "-7", 60, true, false},   // its writer ended
        {"macros.json.tmp-" + running + "-7", 60, false, false},                 // its writer may still write
        {"macros.json.tmp-" + running + "-8", 2 * 86400, true, true},            // a day old: nobody's write
        {"macros.json.tmp-123456", 60, false, false},                            // older form, young
        {"macros.json.tmp-123457", 3 * 86400, true, true},
        {"theirs.json.tmp-" + std::to_string(ended) + "-7", 3 * 86400, false, false},   // not a name of ours
        {"macros.json", 3 * 86400, false, false},
    };
    for (const bool own : {true, false}) {
        for (const Case& c : cases) {
            std::ofstream(held.path() / c.name) << "x";
            const auto when = std::chrono::file_clock::from_sys(
                std::chrono::system_clock::from_time_t(static_cast<std::time_t>(now - c.age)));
            fs::last_write_time(held.path() / c.name, when);
        }
        const auto removed = held.clearCutWrites([](std::string_view t) { return t == "macros.json"; }, now, own);
        for (const Case& c : cases) {
            const bool goes = own ? c.goesOwn : c.goesShared;
            EXPECT_EQ(fs::exists(held.path() / c.name), !goes) << c.name << (own ? " own" : " shared");
            EXPECT_EQ(std::count(removed.begin(), removed.end(), c.name), goes ? 1 : 0) << c.name;
        }
    }
}

} // namespace
} // namespace varnok
