/*
 * Checks how a second start finds a running instance and passes its URLs on. The decode tests fix
 * the message format and what is dropped from it. The folder tests choose the place for the socket
 * from a simulated environment, but on real folders with real modes. The socket tests bind Unix
 * sockets of their own, to play a crashed run and then a live listener.
 */
#include "app/shell/ProcessArgs.h"
#include "platform/linux/SingleInstance.h"
#include "support/TempFolder.h"

#include "platform/virtual/VirtualEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using platform::SingleInstance;

// The program's own filter: its scheme only, as data.
platform::LinkFilter ownLinks() { return {[](std::string_view url) { return ProcessArgs::acceptURL(url); }, ProcessArgs::maxURLs}; }


// Gives the permission bits alone. lstat looks at the entry itself, so a link does not report the
// mode of its target.
unsigned mode(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

struct DecodeCase {
    const char* name;
    std::string message;
    // nullopt means the whole message is refused, while an empty list is a valid message that
    // carries no URL.
    std::optional<Lines> expected;
};

class HandOverDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(HandOverDecodeTest, Decodes) { EXPECT_EQ(SingleInstance::decode(GetParam().message, ownLinks()), GetParam().expected); }

// A valid message is the header line, one URL per line, and an end line with its own line break.
// The tooLarge case fills one line with maxMessageBytes characters, so the header and the end line
// take it past the limit whatever that limit is.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverDecodeTest,
    ::testing::Values(
        DecodeCase{"reopen", "varnok-handover 1\nend\n", Lines{}},
        DecodeCase{"urls", "varnok-handover 1\nvarnok-app://run/A\nvarnok-app://show/B\nend\n",
                   Lines{"varnok-app://run/A", "varnok-app://show/B"}},
        // Only the program's own URLs get through; the rest is dropped, not interpreted.
        DecodeCase{"foreignDropped", "varnok-handover 1\nfile:///etc/passwd\nvarnok-app://run/A\n\x1b[2J\nend\n",
                   Lines{"varnok-app://run/A"}},
        DecodeCase{"wrongHeader", "hello\nvarnok-app://run/A\nend\n", std::nullopt},
        DecodeCase{"cutOff", "varnok-handover 1\nvarnok-app://run/A\n", std::nullopt},
        DecodeCase{"noTrailingLineBreak", "varnok-handover 1\nend", std::nullopt},
        DecodeCase{"tooLarge",
                   "varnok-handover 1\n" + std::string(SingleInstance::maxMessageBytes, 'x') + "\nend\n",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Three URLs go in and two come out, in their old order. Both directions use the same filter, so
// this fixes the result of the round trip and not which side drops the foreign one.
TEST(HandOverTest, EncodeThenDecodeGivesTheAcceptedURLs) {
    const Lines urls{"varnok-app://run/A", "https://elsewhere", "varnok-app://drafts"};
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(urls, ownLinks()), ownLinks()), (Lines{"varnok-app://run/A", "varnok-app://drafts"}));
}

class PrivateFolderTest : public ::testing::Test {
protected:
    // The fallback folder is made below TMPDIR, so pointing that at the test's own folder keeps
    // the system's one untouched.
    PrivateFolderTest() { env.set("TMPDIR", tmp.path().string()); }
    // The name ends in the numeric user id, for example varnok-1000 for user 1000, which keeps
    // users of a shared temporary folder apart.
    fs::path fallback() const { return tmp.path() / ("varnok-" + std::to_string(::getuid())); }
    testing::TempFolder tmp{"varnok-single"};
    platform::VirtualEnvironment env;
};

TEST_F(PrivateFolderTest, TakesAPrivateRuntimeFolder) {
    // The mode that create_directory gives depends on the umask, so chmod sets the exact one the
    // test needs.
    fs::create_directory(tmp.path() / "run");
    ::chmod((tmp.path() / "run").c_str(), 0700);
    env.set("XDG_RUNTIME_DIR", (tmp.path() / "run").string());
    EXPECT_EQ(SingleInstance::privateFolder(env).path, tmp.path() / "run");
}

TEST_F(PrivateFolderTest, MakesItsOwnWithMode0700WithoutARuntimeFolder) {
    const auto folder = SingleInstance::privateFolder(env);
    EXPECT_EQ(folder.error, "");
    EXPECT_EQ(folder.path, fallback());
    EXPECT_EQ(mode(folder.path), 0700u);
}

TEST_F(PrivateFolderTest, ARuntimeFolderOpenToOthersIsNotUsed) {
    fs::create_directory(tmp.path() / "run");
    ::chmod((tmp.path() / "run").c_str(), 0755);
    // With 0755 other users can list and enter the folder, which is enough to pass it over for the
    // fallback.
    env.set("XDG_RUNTIME_DIR", (tmp.path() / "run").string());
    EXPECT_EQ(SingleInstance::privateFolder(env).path, fallback());
    EXPECT_EQ(mode(tmp.path() / "run"), 0755u);   // not ours to change
}

TEST_F(PrivateFolderTest, TightensItsOwnFolder) {
    // A folder that already exists under the fallback name is reused, but its mode is narrowed
    // from 0777 to 0700 first.
    fs::create_directory(fallback());
    ::chmod(fallback().c_str(), 0777);
    EXPECT_EQ(SingleInstance::privateFolder(env).path, fallback());
    EXPECT_EQ(mode(fallback()), 0700u);
}

TEST_F(PrivateFolderTest, RefusesALinkInItsPlace) {
    fs::create_directory(tmp.path() / "elsewhere");
    // The link leads to a real folder of the same user, so a check that followed it would find
    // nothing wrong. The link itself has to be the reason for the refusal.
    fs::create_directory_symlink(tmp.path() / "elsewhere", fallback());
    const auto folder = SingleInstance::privateFolder(env);
    EXPECT_TRUE(folder.path.empty());
    EXPECT_NE(folder.error, "");
}

TEST(SingleInstanceTest, AStaleSocketIsRemovedAndNobodyTakesAHandOver) {
    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "shell_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    testing::TempFolder tmp{"varnok-single"};
    const fs::path path = tmp.path() / SingleInstance::socketName;

    // What a crashed run leaves behind: a socket file with no one listening.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the array is copied, so the zeroed struct still supplies the terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // bind creates the socket file, and closing the descriptor does not remove it. That leaves the
    // stale file this test needs.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));

    SingleInstance second(path, ownLinks());
    EXPECT_EQ(second.handOver({"varnok-app://run/A"}, 500), SingleInstance::HandOver::noServer);
    // Binding to a path that already exists fails, so listen() can only succeed once the stale
    // file is gone.
    EXPECT_TRUE(second.listen()) << second.error();
    // The mask keeps the bits of group and others: 0600 & 077 is 0, while 0755 & 077 would be 055.
    EXPECT_EQ(mode(path) & 077, 0u);
}

} // namespace
} // namespace varnok

namespace varnok {
namespace {

TEST(InstanceHolderTest, NamesTheProcessListeningAtTheSocket) {
    testing::TempFolder tmp{"varnok-holder"};
    const fs::path path = tmp.path() / "varnok.sock";
    // With no socket file at all the answer is also nullopt, the same as for a file nobody listens
    // at.
    EXPECT_EQ(SingleInstance::holder(path), std::nullopt);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // The test itself is the listener, so the id reported must be its own.
    EXPECT_EQ(SingleInstance::holder(path), std::optional<std::int32_t>(::getpid()));
    ::close(fd);
    // A socket nobody listens at any more names no one.
    EXPECT_EQ(SingleInstance::holder(path), std::nullopt);
}

} // namespace
} // namespace varnok
