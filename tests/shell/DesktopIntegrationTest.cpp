/*
 * Checks the text of Linux desktop entries and of mimeapps.list, then the same functions at work
 * on files in temporary data and config folders. The tests build on one another: quoting a single
 * Exec argument, composing an entry around it, merging the program's scheme into an existing list,
 * and then registering the handler and the login item on disk. Written entries also go through the
 * external validator. The last tests read the declared schemes back out of an entry's text.
 */
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/DesktopLoginItem.h"
#include "support/TempFolder.h"

#include "base/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace varnok {
namespace {

namespace fs = std::filesystem;
namespace DesktopIntegration = platform::DesktopIntegration;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ExecCase {
    const char* name;
    const char* arg;
    const char* expected;
};

class ExecArgumentTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgumentTest, QuotesAsTheDesktopEntryFormAsks) {
    EXPECT_EQ(DesktopIntegration::execArgument(GetParam().arg), GetParam().expected);
}

// Quotes appear only where a character calls for them: a space does, while a percent sign is just
// doubled. In the quoteAndBackslash case the input ends in a backslash and the letter t, not a
// tab; the quote and the backslash each gain a backslash inside the quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecArgumentTest,
    ::testing::Values(ExecCase{"plain", "/usr/bin/varnok", "/usr/bin/varnok"},
                      ExecCase{"space", "/opt/My Apps/varnok", "\"/opt/My Apps/varnok\""},
                      // A path never becomes a field code or a shell expansion.
                      ExecCase{"percent", "/opt/100%u/varnok", "/opt/100%%u/varnok"},
                      ExecCase{"dollarAndBacktick", "/opt/$HOME`x`/v", "\"/opt/\\$HOME\\`x\\`/v\""},
                      ExecCase{"quoteAndBackslash", "/o\"p\\t", "\"/o\\\"p\\\\t\""},
                      ExecCase{"empty", "", "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopIntegrationTest, ALineBreakCannotBeWritten) {
    // A line break would end the Exec line and let the rest of the path be read as another key, so
    // the path is refused, not escaped.
    EXPECT_THROW(DesktopIntegration::execArgument("/opt/a\nExec=evil"), std::invalid_argument);
}

TEST(DesktopIntegrationTest, NoControlCharacterIsWrittenRaw) {
    // The last path holds 0x7f, which a check for bytes below 0x20 would miss.
    for (const char* path : {"/opt/a\x01b", "/opt/\x1b[31m", "/opt/a\x7f"})
        EXPECT_THROW(DesktopIntegration::desktopEntry(path, "V"), std::invalid_argument) << path;
    // A tab is quoted and written as the entry's own escape.
    const std::string entry = DesktopIntegration::desktopEntry("/opt/a\tb", "Var\tnok\x01");
    EXPECT_NE(entry.find("Exec=\"/opt/a\\tb\" %u\n"), std::string::npos) << entry;
    // The name is treated differently from the path: its control characters are dropped, so "Var",
    // tab, "nok", 0x01 becomes Varnok.
    EXPECT_NE(entry.find("Name=Varnok\n"), std::string::npos) << entry;
    // The cast keeps bytes above 0x7f from counting as negative where char is signed.
    for (char c : entry) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// The %u stands outside the quotes, where it is the field code for the opened URL. The path /o/a$b
// shows both levels of escaping: quoting turns $ into \$, and the file level then turns that into
// \\$.
TEST(DesktopIntegrationTest, EntriesCarryTheSchemeAndTheLoginMarker) {
    const std::string entry = DesktopIntegration::desktopEntry("/opt/My Apps/varnok", "Varnok");
    EXPECT_NE(entry.find("Exec=\"/opt/My Apps/varnok\" %u\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/varnok-app;\n"), std::string::npos);
    // The file's own level doubles the backslash of the quoting.
    EXPECT_NE(DesktopIntegration::desktopEntry("/o/a$b", "V").find("Exec=\"/o/a\\\\$b\" %u\n"), std::string::npos);
    // The autostart entry takes no URL, so it has no %u. The argument in its place is what marks a
    // start at login.
    const std::string login = DesktopIntegration::autostartEntry("/usr/bin/varnok", "Varnok");
    EXPECT_NE(login.find("Exec=/usr/bin/varnok --login-item\n"), std::string::npos);
    // A relative program path is refused.
    EXPECT_THROW(DesktopIntegration::desktopEntry("varnok", "Varnok"), std::invalid_argument);
}

struct MimeCase {
    const char* name;
    const char* before;
    const char* after;
};

class SchemeDefaultTest : public ::testing::TestWithParam<MimeCase> {};

TEST_P(SchemeDefaultTest, SetsOurDefaultAndKeepsTheRest) {
    // The whole text is compared, so every line that is not ours has to come back byte for byte,
    // apart from those turned into comments.
    EXPECT_EQ(DesktopIntegration::withSchemeDefault(GetParam().before), GetParam().after);
}

// An existing line for the scheme is replaced where it stands; otherwise the new one goes to the
// end of the first [Default Applications] group, before the next header. If the group is missing,
// it is added after a blank line. Line ends follow the text: in garbageAmongDefaults the first
// line ends in \n, so the new line does too, although the line above it ends in \r\n. In
// groupTwice the old default leaves the second group and the new one goes into the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeDefaultTest,
    ::testing::Values(
        MimeCase{"empty", "", "[Default Applications]\nx-scheme-handler/varnok-app=varnok.desktop\n"},
        // Lines GLib would refuse the whole list over stay, as comments.
        MimeCase{"bytesNoGroupTakes", "\xff\xff\r",
                 "#\xff\xff\r\n\r\n[Default Applications]\r\nx-scheme-handler/varnok-app=varnok.desktop\r\n"},
        MimeCase{"garbageAmongDefaults", "[Default Applications]\ntext/html=f.desktop\n\xff\xff\r\n",
                 "[Default Applications]\ntext/html=f.desktop\n#\xff\xff\r\nx-scheme-handler/varnok-app=varnok.desktop\n"},
        MimeCase{"keyAboveEveryGroup", "text/html=f.desktop\n=x\n[Default Applications]\n",
                 "#text/html=f.desktop\n#=x\n[Default Applications]\nx-scheme-handler/varnok-app=varnok.desktop\n"},
        MimeCase{"otherGroup", "[Added Associations]\ntext/plain=gedit.desktop\n",
                 "[Added Associations]\ntext/plain=gedit.desktop\n\n[Default Applications]\n"
                 "x-scheme-handler/varnok-app=varnok.desktop\n"},
        MimeCase{"groupThenAnother",
                 "[Default Applications]\ntext/html=firefox.desktop\n[Added Associations]\na=b\n",
                 "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/varnok-app=varnok.desktop\n"
                 "[Added Associations]\na=b\n"},
        MimeCase{"replacesAnOldOne",
                 "[Default Applications]\nx-scheme-handler/varnok-app=old.desktop\ntext/html=firefox.desktop\n",
                 "[Default Applications]\nx-scheme-handler/varnok-app=varnok.desktop\ntext/html=firefox.desktop\n"},
        MimeCase{"crlfLineEnds", "[Default Applications]\r\ntext/html=firefox.desktop\r\n",
                 "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
                 "x-scheme-handler/varnok-app=varnok.desktop\r\n"},
        MimeCase{"spacedKey", "[Default Applications]\nx-scheme-handler/varnok-app = old.desktop\n",
                 "[Default Applications]\nx-scheme-handler/varnok-app=varnok.desktop\n"},
        MimeCase{"groupTwice",
                 "[Default Applications]\na=b\n[Default Applications]\nx-scheme-handler/varnok-app=old.desktop\n",
                 "[Default Applications]\na=b\nx-scheme-handler/varnok-app=varnok.desktop\n[Default Applications]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both folders are only paths under the temporary root; whatever a test does not create, the
// tested code has to.
class DesktopFilesTest : public ::testing::Test {
protected:
    testing::TempFolder root{"varnok-xdg"};
    DesktopIntegration::Folders folders{root / "data", root / "config"};
};

TEST_F(DesktopFilesTest, RegistersTheHandler) {
    writeFileAtomically(folders.configHome / "mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop\n");
    // One call writes two files: the entry under applications and the merged list in the config
    // folder.
    DesktopIntegration::registerURLHandler(folders, "/usr/bin/varnok", "Varnok");
    EXPECT_NE(readFile(folders.dataHome / "applications" / "varnok.desktop").find("Exec=/usr/bin/varnok %u"),
              std::string::npos);
    EXPECT_EQ(readFile(folders.configHome / "mimeapps.list"),
              "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/varnok-app=varnok.desktop\n");
}

TEST_F(DesktopFilesTest, AListThatIsALinkIsWrittenThroughToItsTarget) {
    const fs::path dotfiles = root / "dotfiles";
    writeFileAtomically(dotfiles / "mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop\n");
    fs::create_directories(folders.configHome);
    // A relative link is resolved from the folder it sits in, here config, so the target is
    // dotfiles beside it.
    fs::create_symlink("../dotfiles/mimeapps.list", folders.configHome / "mimeapps.list");
    DesktopIntegration::registerURLHandler(folders, "/usr/bin/varnok", "Varnok");
    // Writing a new file over the link's own path would replace the link and leave the target as
    // it was; this check and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(folders.configHome / "mimeapps.list"));
    EXPECT_EQ(readFile(dotfiles / "mimeapps.list"),
              "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/varnok-app=varnok.desktop\n");
}

TEST_F(DesktopFilesTest, AListThatCannotBeReadIsLeftAlone) {
    const fs::path list = folders.configHome / "mimeapps.list";
    // A folder in the place of the list makes reading it fail, and the child inside would show if
    // it had been replaced.
    fs::create_directories(list / "kept");
    EXPECT_THROW(DesktopIntegration::registerURLHandler(folders, "/usr/bin/varnok", "Varnok"), FileError);
    EXPECT_TRUE(fs::exists(list / "kept"));
    // The list has to be read before the entry is written, so that a failure leaves no handler
    // half registered.
    EXPECT_FALSE(fs::exists(folders.dataHome / "applications" / "varnok.desktop"));
}

TEST_F(DesktopFilesTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    // With no autostart folder at all the answer is simply false, not an error.
    EXPECT_FALSE(DesktopIntegration::launchesAtLogin(folders));
    DesktopIntegration::setLaunchAtLogin(folders, "/usr/bin/varnok", "Varnok", true);
    EXPECT_TRUE(DesktopIntegration::launchesAtLogin(folders));
    DesktopIntegration::setLaunchAtLogin(folders, "/usr/bin/varnok", "Varnok", false);
    EXPECT_FALSE(DesktopIntegration::launchesAtLogin(folders));
}

// desktop-file-validate (desktop-file-utils) passes every entry the program writes: the handler's and
// the autostart entry, for plain and awkward program paths and names.
TEST_F(DesktopFilesTest, EveryWrittenEntryPassesTheValidator) {
    // The second case combines a space, a percent sign and a dollar in the path with a tab and a
    // character outside ASCII in the name. By the rules above its path is written as "/opt/My
    // Apps/100%%/var\\$nok".
    const struct {
        const char* program;
        const char* name;
    } cases[] = {{"/usr/bin/varnok", "Varnok"}, {"/opt/My Apps/100%/var$nok", "Var\tnok ✓"}};
    for (const auto& c : cases) {
        DesktopIntegration::registerURLHandler(folders, c.program, c.name);
        DesktopIntegration::setLaunchAtLogin(folders, c.program, c.name, true);
        // The entry name is fixed, so the next case overwrites both files; they have to be
        // validated inside the loop.
        for (const fs::path& entry : {folders.dataHome / "applications" / DesktopIntegration::entryName,
                                      folders.configHome / "autostart" / DesktopIntegration::entryName}) {
            ASSERT_TRUE(fs::exists(entry));
            // popen gives only standard output, so the error stream is joined to it. The single
            // quotes keep the path one argument for the shell.
            const std::string command = std::string(VARNOK_DESKTOP_FILE_VALIDATE) + " '" + entry.string() + "' 2>&1";
            std::string said;
            FILE* run = ::popen(command.c_str(), "r");
            ASSERT_NE(run, nullptr);
            char chunk[256];
            while (std::fgets(chunk, sizeof chunk, run)) said += chunk;
            // pclose returns the wait status, which is 0 only if the validator exited normally
            // with code 0.
            EXPECT_EQ(::pclose(run), 0) << entry << ":\n" << said << readFile(entry);
            // Any output counts as a failure too, so a warning that leaves the exit code at 0 is
            // still caught.
            EXPECT_EQ(said, "") << readFile(entry);
        }
    }
}

TEST_F(DesktopFilesTest, TheDesktopLoginItemIsTheAutostartEntry) {
    platform::DesktopLoginItem item(folders, "/opt/varnok/varnok", "Varnok");
    // The status has to follow the autostart file as it comes and goes with setEnabled.
    EXPECT_EQ(item.status(), platform::LoginItem::Status::notRegistered);
    item.setEnabled(true);
    EXPECT_EQ(item.status(), platform::LoginItem::Status::enabled);
    EXPECT_TRUE(fs::exists(folders.configHome / "autostart" / DesktopIntegration::entryName));
    item.setEnabled(false);
    EXPECT_EQ(item.status(), platform::LoginItem::Status::notRegistered);
}

} // namespace
} // namespace varnok

namespace varnok {
namespace {

TEST(DesktopIntegrationSchemes, TheEntryAStartWritesDeclaresOnlyTheOwnScheme) {
    const std::string entry = platform::DesktopIntegration::desktopEntry("/opt/varnok/varnok", "Varnok");
    EXPECT_EQ(platform::DesktopIntegration::schemes(entry), std::vector<std::string>{"varnok-app"});
    platform::DesktopLinkTypes links({"/tmp/data", "/tmp/config"}, "/opt/varnok/varnok", "Varnok");
    EXPECT_EQ(links.schemes(), std::vector<std::string>{"varnok-app"});
    // A relative program gives no entry, so nothing is declared.
    EXPECT_TRUE(platform::DesktopLinkTypes({"/tmp/data", "/tmp/config"}, "varnok", "Varnok").schemes().empty());
}

TEST(DesktopIntegrationSchemes, ReadsTheSchemeTypesOfTheEntryGroupOnly) {
    // Spaces around the equals sign and a missing last semicolon are accepted. Types that are not
    // scheme handlers are passed over, as are keys in another group or above any header. MimeTypes
    // is a different key, and a handler type with nothing after the slash names no scheme.
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"[Desktop Entry]\nMimeType=x-scheme-handler/a;text/plain;x-scheme-handler/b;\n", {"a", "b"}},
        {"[Desktop Entry]\nMimeType = x-scheme-handler/a\n", {"a"}},
        {"[Desktop Entry]\nName=x\n[Desktop Action new]\nMimeType=x-scheme-handler/a;\n", {}},
        {"MimeType=x-scheme-handler/a;\n", {}},
        {"[Desktop Entry]\nMimeTypes=x-scheme-handler/a;\nMimeType=x-scheme-handler/;\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::DesktopIntegration::schemes(c.text), c.expected) << c.text;
}

} // namespace
} // namespace varnok
