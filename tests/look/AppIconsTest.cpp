// A desktop entry's Icon is drawn from the icon theme, or from the picture it names by path; a name
// the theme lacks gets the generic application tile.

#include "look/AppIcons.h"
#include "platform/FileInfo.h"
#include "support/TempFolder.h"
#include "LookFixture.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <map>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Answers from a table the test fills, so the desktop entries it asks about need not exist on
// disk.
class NamedIcons final : public platform::FileInfo {
public:
    std::map<fs::path, platform::FileIcon> icons;
    std::optional<std::string> bundleIdentifier(const fs::path&) const override { return std::nullopt; }
    std::string displayName(const fs::path& path) const override { return path.filename().string(); }
    platform::FileIcon icon(const fs::path& path) const override {
        auto it = icons.find(path);
        // A path without an entry gives a default FileIcon, which is how the test asks for the
        // generic tile.
        return it == icons.end() ? platform::FileIcon{} : it->second;
    }
    void showInFileManager(const fs::path&) override {}
};

platform::FileIcon themedIcon(std::string name) {
    platform::FileIcon icon;
    icon.kind = platform::FileIcon::Kind::themed;
    icon.name = std::move(name);
    return icon;
}

// The fatal assertion needs a void function and leaves only this helper, so a failed save marks
// the test failed while the caller runs on.
void saveIconPicture(const fs::path& path, QColor color) {
    fs::create_directories(path.parent_path());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// One pixel is enough because the saved pictures are a single flat colour.
QColor middleColor(const QPixmap& pm) {
    const QImage image = pm.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// QIcon's theme name and search paths belong to the whole process, so what a test changes is put
// back here. AppIcons is reset on both sides, so that a test neither meets nor leaves another's
// state.
class AppIconsTest : public looktest::LookTest {
protected:
    void SetUp() override {
        LookTest::SetUp();
        AppIcons::resetForTesting();
        savedPaths_ = QIcon::themeSearchPaths();
        savedTheme_ = QIcon::themeName();
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(savedPaths_);
        QIcon::setThemeName(savedTheme_);
        AppIcons::resetForTesting();
        LookTest::TearDown();
    }
    QStringList savedPaths_;
    QString savedTheme_;
};

TEST_F(AppIconsTest, AnEntrysIconComesFromTheThemeOrItsPath) {
    testing::TempFolder temp("varnok-icons");
    const fs::path themes = temp.path() / "icons";
    fs::create_directories(themes / "hicolor");
    // The temporary stream closes at the end of the statement, so the index is on disk before the
    // theme is set. The theme lookup goes by the directories listed here; gvim.png must lie in one
    // of them.
    std::ofstream(themes / "hicolor" / "index.theme") << "[Icon Theme]\nName=hicolor\nDirectories=64x64/apps\n\n"
                                                        "[64x64/apps]\nSize=64\nContext=Applications\nType=Fixed\n";
    saveIconPicture(themes / "hicolor" / "64x64" / "apps" / "gvim.png", QColor(0xC0, 0x20, 0x20));
    saveIconPicture(temp.path() / "okular.png", QColor(0x20, 0x20, 0xC0));
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
    QIcon::setThemeName("hicolor");

    NamedIcons files;
    files.icons["/apps/vim.desktop"] = themedIcon("gvim");
    files.icons["/apps/okular.desktop"] = themedIcon((temp.path() / "okular.png").string());
    files.icons["/apps/gone.desktop"] = themedIcon("no-such-icon-anywhere");

    EXPECT_EQ(middleColor(AppIcons::icon(&files, "/apps/vim.desktop")), QColor(0xC0, 0x20, 0x20));
    EXPECT_EQ(middleColor(AppIcons::icon(&files, "/apps/okular.desktop")), QColor(0x20, 0x20, 0xC0));
    // none.desktop has no table entry and gone.desktop names an unknown icon, yet both must give
    // the same picture. The last check keeps that from passing merely because every icon came out
    // generic.
    const QImage generic = AppIcons::icon(&files, "/apps/none.desktop").toImage();   // the generic tile
    EXPECT_EQ(AppIcons::icon(&files, "/apps/gone.desktop").toImage(), generic);
    EXPECT_NE(AppIcons::icon(&files, "/apps/vim.desktop").toImage(), generic);
}

} // namespace
} // namespace varnok
