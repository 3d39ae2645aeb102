// A desktop entry chosen as an application is named by its localised Name, drawn with its Icon and
// known by its desktop file id.

#include "base/L10n.h"
#include "platform/linux/DesktopAppDirectory.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFileInfo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varnok::platform {
namespace {

namespace fs = std::filesystem;

// The fixture has two groups that both hold a Name, so a reader that ignores group headings would
// return "Not this one" instead of "Vim". The doubled backslash puts a literal \s into the file,
// the format's escape for a space. German is present just as de_DE, with no plain de, which the
// language tests below depend on.
constexpr const char* kVim = "[Desktop Entry]\n"
                             "# a comment\n"
                             "Type=Application\n"
                             "Name=Vim\n"
                             "Name[ja]=Vim エディタ\n"
                             "Name[de_DE]=Vim-Editor\n"
                             "GenericName=Text\\sEditor\n"
                             "Icon=gvim\n"
                             "Exec=vim %F\n"
                             "\n"
                             "[Desktop Action new]\n"
                             "Name=Not this one\n";

// Creates the parent folders first, because a stream will not make them and entries such as
// kde4/okular.desktop lie one level down. The stream is a temporary, so it is flushed and closed
// by the end of the statement and the text is on disk before a test reads it.
void writeEntry(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopEntryTest, TheEntryGroupsKeysAreReadAndUnescaped) {
    const DesktopEntry entry = DesktopEntry::parse(kVim);
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Name"), "Vim");
    EXPECT_EQ(entry.value("GenericName"), "Text Editor");
    EXPECT_EQ(entry.icon(), "gvim");
    EXPECT_EQ(entry.value("Exec"), "vim %F");
    // A key outside the [Desktop Entry] group counts as absent, which is different from present
    // with some value.
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n").value("Name"));
    // A blank Icon is reported as no icon, so a caller can fall back to a generic picture instead
    // of looking up a theme icon without a name.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nIcon=\n").icon());
}

TEST(DesktopEntryTest, TheNameIsTheFirstOfTheUsersLanguagesThatHasOne) {
    const DesktopEntry entry = DesktopEntry::parse(kVim);
    EXPECT_EQ(entry.name({"ja"}), "Vim エディタ");
    EXPECT_EQ(entry.name({"ja-JP"}), "Vim エディタ");          // ja_JP, then ja
    // The encoding suffix is dropped before matching: ja_JP.UTF-8 becomes ja_JP, which the entry
    // lacks, and then ja, which it has.
    EXPECT_EQ(entry.name({"ja_JP.UTF-8"}), "Vim エディタ");
    EXPECT_EQ(entry.name({"de-DE"}), "Vim-Editor");
    EXPECT_EQ(entry.name({"de"}), "Vim");                       // de_DE is not de
    // The whole language list is tried before the unlocalised Name. French has no entry, so the
    // search goes on to ja rather than stopping at "Vim".
    EXPECT_EQ(entry.name({"fr", "ja"}), "Vim エディタ");
    EXPECT_EQ(entry.name({"fr"}), "Vim");
    EXPECT_EQ(entry.name({}), "Vim");
}

// The id is what remains of the path after the applications folder, with slashes turned into
// dashes: kde4/okular.desktop under /usr/share/applications gives kde4-okular.desktop. The
// subfolder has to be part of it, or two entries with the same file name in different subfolders
// would share an id.
TEST(DesktopEntryTest, TheIdIsThePathUnderTheApplicationsFolderWithDashes) {
    const std::vector<fs::path> folders{"/home/u/.local/share/applications", "/usr/share/applications"};
    EXPECT_EQ(DesktopEntry::fileID("/usr/share/applications/vim.desktop", folders), "vim.desktop");
    EXPECT_EQ(DesktopEntry::fileID("/usr/share/applications/kde4/okular.desktop", folders), "kde4-okular.desktop");
    EXPECT_EQ(DesktopEntry::fileID("/home/u/.local/share/applications/a.desktop", folders), "a.desktop");
    // A file outside the listed folders has no relative path to build from, so its bare file name
    // serves as the id.
    EXPECT_EQ(DesktopEntry::fileID("/home/u/Desktop/vim.desktop", folders), "vim.desktop");
    // This path begins with an applications folder as text but leads out of it through the dots.
    // It is therefore treated as lying outside, and no dots end up in the id.
    EXPECT_EQ(DesktopEntry::fileID("/usr/share/applications/../vim.desktop", folders), "vim.desktop");
}

TEST(DesktopEntryTest, AnIdIsFoundInTheFirstFolderThatHasIt) {
    testing::TempFolder temp("varnok-entries");
    const fs::path user = temp.path() / "user" / "applications", system = temp.path() / "system" / "applications";
    writeEntry(user / "vim.desktop", "[Desktop Entry]\nName=Mine\n");
    writeEntry(system / "vim.desktop", kVim);
    writeEntry(system / "kde4" / "okular.desktop", "[Desktop Entry]\nName=Okular\n");
    const std::vector<fs::path> folders{user, system};
    // Both folders hold vim.desktop. The order of the list decides, so the user's copy hides the
    // system's.
    EXPECT_EQ(DesktopEntry::find("vim.desktop", folders), user / "vim.desktop");
    EXPECT_EQ(DesktopEntry::find("vim", folders), user / "vim.desktop");   // an older record's id
    // The reverse of fileID: a dash in an id may stand for a folder separator, so
    // kde4-okular.desktop has to be found at kde4/okular.desktop even though no file has the
    // dashed name.
    EXPECT_EQ(DesktopEntry::find("kde4-okular.desktop", folders), system / "kde4" / "okular.desktop");
    EXPECT_FALSE(DesktopEntry::find("emacs.desktop", folders));
    EXPECT_FALSE(DesktopEntry::find("../system/applications/vim.desktop", folders));
    EXPECT_FALSE(DesktopEntry::find("", folders));
}

TEST(DesktopEntryTest, TheFileManagerShowsAnEntryByItsNameIconAndId) {
    testing::TempFolder temp("varnok-entries");
    const fs::path apps = temp.path() / "applications";
    writeEntry(apps / "vim.desktop", kVim);
    writeEntry(apps / "kde4" / "okular.desktop", "[Desktop Entry]\nName=Okular\nIcon=/opt/okular/okular.png\n");
    writeEntry(apps / "bare.desktop", "[Desktop Entry]\nType=Application\n");
    writeEntry(temp.path() / "notes.txt", "x");

    DesktopFileInfo files;
    files.setApplicationFolders({apps});
    EXPECT_EQ(files.bundleIdentifier(apps / "vim.desktop"), "vim.desktop");
    EXPECT_EQ(files.bundleIdentifier(apps / "kde4" / "okular.desktop"), "kde4-okular.desktop");
    EXPECT_FALSE(files.bundleIdentifier(temp.path() / "notes.txt"));
    // The path lies under the applications folder and has the right extension, yet there is no id
    // because no such file exists.
    EXPECT_FALSE(files.bundleIdentifier(apps / "missing.desktop"));

    // The program shows Japanese first.
    EXPECT_EQ(files.displayName(apps / "vim.desktop"), "Vim エディタ");
    EXPECT_EQ(files.displayName(apps / "kde4" / "okular.desktop"), "Okular");
    EXPECT_EQ(files.displayName(apps / "bare.desktop"), "bare.desktop");   // no Name: the file's name
    EXPECT_EQ(files.displayName(temp.path() / "notes.txt"), "notes.txt");
    {
        // Then the user's own languages, for an entry with no Japanese name.
        Localization german;
        german.preferred = {"de-DE"};
        ScopedLocalization scoped(german);
        // Japanese stays in front whatever the user prefers, and the user's languages follow in
        // their own order. The scoped object limits the German preference to this block.
        EXPECT_EQ(DesktopFileInfo::languages(), (std::vector<std::string>{"ja", "de-DE"}));
        // Written after setApplicationFolders was called, so the name has to come from the file
        // itself and not from a list gathered at that time.
        writeEntry(apps / "de.desktop", "[Desktop Entry]\nName=Vim\nName[de]=Vim-Editor\n");
        // There is no Japanese name, so de-DE is tried next: de_DE is missing, then de matches. A
        // region falls back to its language, while the reverse does not happen.
        EXPECT_EQ(files.displayName(apps / "de.desktop"), "Vim-Editor");
        EXPECT_EQ(files.displayName(apps / "vim.desktop"), "Vim エディタ");
    }

    // Three outcomes are told apart: an entry with an Icon is drawn by that name, an entry without
    // one gets the generic application icon, and a file that is not an entry is left to the
    // desktop, which needs its path.
    const FileIcon vim = files.icon(apps / "vim.desktop");
    EXPECT_EQ(vim.kind, FileIcon::Kind::themed);
    EXPECT_EQ(vim.name, "gvim");
    // An Icon may also be an absolute path. It is passed on unchanged in the same name field, so
    // code that draws the icon must accept both a theme name and a path.
    EXPECT_EQ(files.icon(apps / "kde4" / "okular.desktop").name, "/opt/okular/okular.png");
    EXPECT_EQ(files.icon(apps / "bare.desktop").kind, FileIcon::Kind::genericApplication);
    const FileIcon notes = files.icon(temp.path() / "notes.txt");
    EXPECT_EQ(notes.kind, FileIcon::Kind::desktop);
    EXPECT_EQ(notes.path, temp.path() / "notes.txt");
}

TEST(DesktopEntryTest, TheApplicationDirectoryFindsAndNamesByTheSameId) {
    testing::TempFolder temp("varnok-entries");
    const fs::path apps = temp.path() / "applications";
    writeEntry(apps / "vim.desktop", kVim);
    writeEntry(apps / "kde4" / "okular.desktop", "[Desktop Entry]\nName=Okular\n");

    DesktopAppDirectory directory;
    EXPECT_FALSE(directory.applicationPath("vim.desktop"));   // no folders given: nothing installed
    directory.setApplicationFolders({apps});
    EXPECT_EQ(directory.applicationPath("vim.desktop"), apps / "vim.desktop");
    EXPECT_EQ(directory.displayName("vim.desktop"), "Vim エディタ");
    EXPECT_EQ(directory.displayName("kde4-okular.desktop"), "Okular");
    // An id with no entry gives no name at all, unlike the file manager above, which falls back to
    // the file's own name.
    EXPECT_FALSE(directory.displayName("emacs.desktop"));

    // What the file manager says an entry's id is, the directory finds again.
    DesktopFileInfo files;
    files.setApplicationFolders({apps});
    // The round trip matters for the nested entry: its path becomes kde4-okular.desktop and must
    // lead back to kde4/okular.desktop. If the two classes built ids differently, an application
    // chosen in one could not be found by the other.
    for (const fs::path& entry : {apps / "vim.desktop", apps / "kde4" / "okular.desktop"})
        EXPECT_EQ(directory.applicationPath(*files.bundleIdentifier(entry)), entry);
}

} // namespace
} // namespace varnok::platform
