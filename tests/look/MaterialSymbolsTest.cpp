/*
 * Checks the table of icon names, the registration of the outlined and filled icon fonts from a
 * list of folders, and what an MIcon shows with and without them. The table tests register
 * nothing. The IconFont tests begin and end without application fonts, because Qt keeps those for
 * the whole process and one test's registration would decide the result of the next. Tests that
 * need the real font files are skipped when these are not built, and tests that start from a
 * missing family are skipped when the machine itself has it.
 */
#include "look/MIcon.h"
#include "look/MaterialSymbols.h"

#include "platform/virtual/VirtualBundleInfo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Keeps the QApplication alive from before the first test until after the last, since fonts and
// widgets can't be used without one.
class QtApp : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform is read when the QApplication is made, so this has to come first. A
        // platform set by the caller wins; offscreen lets the widgets draw without a display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication holds on to argc by reference and to argv, so they are static to outlive
        // this method. The count of 1 leaves out the closing null.
        static int argc = 1;
        static char name[] = "look_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it; the constant is there to make the call at namespace scope.
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// mkdtemp replaces the six X's in the string itself, so it needs a writable buffer, and the same
// string then holds the real path.
fs::path freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "varnok-look-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Both files have to be there: a folder with just the outlined font counts as not built.
bool fontsBuilt() {
    const fs::path dir = MaterialSymbols::builtFontFolder();
    return fs::is_regular_file(dir / MaterialSymbols::fileName) &&
           fs::is_regular_file(dir / MaterialSymbols::filledFileName);
}

// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on.
#define SKIP_WITHOUT_BUILT_FONTS()                                                                      \
    if (!fontsBuilt())                                                                                   \
    GTEST_SKIP() << "the icon fonts are not built in " << MaterialSymbols::builtFontFolder()             \
                 << "; run scripts/build-icon-font (or the icon-font target) first"

class IconFont : public ::testing::Test {
protected:
    void SetUp() override { QFontDatabase::removeAllApplicationFonts(); }
    void TearDown() override {
        // The fonts are dropped before the folders they may have been loaded from are deleted.
        QFontDatabase::removeAllApplicationFonts();
        // With an error code remove_all doesn't throw, so a folder that can't be deleted won't
        // fail the test.
        std::error_code ec;
        for (const auto& dir : folders_) fs::remove_all(dir, ec);
    }
    // Makes a new empty folder on each call and notes it for TearDown. The path is returned as a
    // copy, so later growth of the list doesn't touch it.
    fs::path folder() { return folders_.emplace_back(freshFolder()); }
    // Means what it says only after SetUp has removed the application fonts: a family still
    // available then comes from the system.
    static bool installedSystemWide() { return MaterialSymbols::familyAvailable(MaterialSymbols::family); }

private:
    std::vector<fs::path> folders_;
};

TEST(MaterialSymbolsTable, NamesAndCodePoints) {
    const auto& table = MaterialSymbols::codepoints();
    // Adding or removing an icon means changing this number too.
    EXPECT_EQ(table.size(), 75u);
    const std::pair<const char*, char32_t> samples[] = {
        {"add", 0xE145},          {"settings", 0xE8B8},      {"keyboard_capslock", 0xE318},
        {"check_circle", 0xF0BE}, {"left_panel_open", 0xF716}, {"add_circle", 0xE990},
        {"fingerprint", 0xE90D},  {"keep_off", 0xE6F9},        {"search", 0xEF7A},
    };
    for (const auto& [name, cp] : samples) {
        // Stops here when the name is absent, as at() would throw on the next line.
        ASSERT_TRUE(table.contains(name)) << name;
        EXPECT_EQ(table.at(name), cp) << name;
    }
}

TEST(MaterialSymbolsTable, GlyphOfANameOutsideTheTableIsTheName) {
    EXPECT_EQ(MaterialSymbols::glyph("settings"), "\uE8B8");
    EXPECT_EQ(MaterialSymbols::glyphText("check_circle"), QString(QChar(0xF0BE)));
    EXPECT_EQ(MaterialSymbols::glyph("swap_horiz"), "swap_horiz");
    EXPECT_EQ(MaterialSymbols::glyph(""), "");
}

// The range is 20 to 48: 12 is raised to 20, 64 is lowered to 48, and 30 passes unchanged.
TEST(MaterialSymbolsTable, OpticalSizeIsClamped) {
    const std::pair<double, double> cases[] = {{12, 20}, {20, 20}, {30, 30}, {48, 48}, {64, 48}};
    for (const auto& [size, opsz] : cases) EXPECT_EQ(MaterialSymbols::opticalSize(size), opsz) << size;
}

TEST(MaterialSymbolsTable, FontFoldersStartWithTheResources) {
    platform::VirtualBundleInfo bundle;
    bundle.setResourcesFolder("/opt/varnok/share/varnok");
    const auto folders = MaterialSymbols::fontFolders(bundle);
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), fs::path("/opt/varnok/share/varnok/Fonts"));
}

TEST_F(IconFont, WithoutTheFontIconsDrawABulletInTheirSquare) {
    if (installedSystemWide()) GTEST_SKIP() << "the icon font is installed on this machine";
    // An empty folder and an empty path are both passed over, giving missing rather than failed.
    const auto result = MaterialSymbols::registerFont({folder(), fs::path()});
    EXPECT_EQ(result.outlined, MaterialSymbols::Registration::missing);
    EXPECT_EQ(result.filled, MaterialSymbols::Registration::missing);
    EXPECT_EQ(MaterialSymbols::font(18), std::nullopt);

    for (double size : {12.0, 18.0, 24.0}) {
        MIcon icon("settings", size);
        EXPECT_TRUE(icon.drawsBullet());
        EXPECT_EQ(icon.text(), QString::fromUtf8("•"));
        // The bullet takes the same square as the glyph would, so a missing font doesn't shift a
        // layout.
        EXPECT_EQ(icon.size(), QSize(static_cast<int>(size), static_cast<int>(size)));
    }
}

TEST_F(IconFont, AFileThatIsNoFontFailsQuietly) {
    if (installedSystemWide()) GTEST_SKIP() << "the icon font is installed on this machine";
    const fs::path dir = folder();
    { std::FILE* f = std::fopen((dir / MaterialSymbols::fileName).c_str(), "w"); std::fputs("not a font", f); std::fclose(f); }
    // The file has the right name but can't be loaded, which is told apart from a file that isn't
    // there.
    EXPECT_EQ(MaterialSymbols::registerFont({dir}).outlined, MaterialSymbols::Registration::failed);
    EXPECT_TRUE(MIcon("add").drawsBullet());
}

TEST_F(IconFont, RegistersOnceFromTheFirstFolderThatHasIt) {
    SKIP_WITHOUT_BUILT_FONTS();
    if (installedSystemWide()) GTEST_SKIP() << "the icon font is installed on this machine";
    // The first folder is empty, so the search has to go on to the second.
    const auto first = MaterialSymbols::registerFont({folder(), MaterialSymbols::builtFontFolder()});
    EXPECT_EQ(first.outlined, MaterialSymbols::Registration::registered);
    EXPECT_EQ(first.filled, MaterialSymbols::Registration::registered);

    // Once the family exists, the resources' copy is left alone.
    platform::VirtualBundleInfo bundle;
    bundle.setResourcesFolder(folder());
    // copy_file doesn't create the folder it copies into.
    fs::create_directories(bundle.resourcesFolder() / "Fonts");
    fs::copy_file(MaterialSymbols::builtFontFolder() / MaterialSymbols::fileName,
                  bundle.resourcesFolder() / "Fonts" / MaterialSymbols::fileName);
    const auto again = MaterialSymbols::registerFont(MaterialSymbols::fontFolders(bundle));
    EXPECT_EQ(again.outlined, MaterialSymbols::Registration::alreadyAvailable);
    // The filled file was not copied, yet it is reported as available: its family is still there
    // from the first call.
    EXPECT_EQ(again.filled, MaterialSymbols::Registration::alreadyAvailable);
}

TEST_F(IconFont, EveryTableIconIsInTheFont) {
    SKIP_WITHOUT_BUILT_FONTS();
    MaterialSymbols::registerFont({MaterialSymbols::builtFontFolder()});
    for (bool fill : {false, true}) {
        const auto font = MaterialSymbols::font(24, fill);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->family().toStdString(), fill ? MaterialSymbols::filledFamily : MaterialSymbols::family);
        // QRawFont answers for this one font. Drawing through QFont could hide a missing icon by
        // borrowing the character from another font.
        const QRawFont raw = QRawFont::fromFont(*font);
        ASSERT_TRUE(raw.isValid());
        for (const auto& [name, cp] : MaterialSymbols::codepoints())
            EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(cp))) << name << (fill ? " filled" : "");
    }
}

TEST_F(IconFont, FilledAndOutlinedGlyphsDiffer) {
    SKIP_WITHOUT_BUILT_FONTS();
    MaterialSymbols::registerFont({MaterialSymbols::builtFontFolder()});
    auto pathOf = [](bool fill) {
        const QRawFont raw = QRawFont::fromFont(*MaterialSymbols::font(48, fill));
        const auto glyphs = raw.glyphIndexesForString(MaterialSymbols::glyphText("check_circle"));
        // value(0) gives index 0 when no glyph came back, where plain indexing would read past the
        // end.
        return raw.pathForGlyph(glyphs.value(0));
    };
    const QPainterPath outlined = pathOf(false), filled = pathOf(true);
    // Without this a blank outlined glyph would still differ from the filled one and pass.
    EXPECT_FALSE(outlined.isEmpty());
    EXPECT_NE(outlined, filled);
}

TEST_F(IconFont, IconsDrawTheirGlyph) {
    SKIP_WITHOUT_BUILT_FONTS();
    MaterialSymbols::registerFont({MaterialSymbols::builtFontFolder()});
    MIcon settings("settings", 32, true);
    EXPECT_FALSE(settings.drawsBullet());
    EXPECT_EQ(settings.text(), QString(QChar(0xE8B8)));
    MIcon other("swap_horiz");
    EXPECT_EQ(other.text(), QString("swap_horiz"));

    // Something is really drawn in the square.
    settings.setColor(QColor(Qt::black));
    QImage image(settings.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would be counted as ink below.
    image.fill(Qt::transparent);
    settings.render(&image);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
    // Counts pixels more than half opaque. 32 * 32 / 10 is 102, so at least 103 of the 1024 must
    // be inked; a few stray dots are not enough.
    EXPECT_GT(inked, 32 * 32 / 10);
}

TEST_F(IconFont, AnIconMadeBeforeRegistrationFollowsIt) {
    SKIP_WITHOUT_BUILT_FONTS();
    if (installedSystemWide()) GTEST_SKIP() << "the icon font is installed on this machine";
    // Made while the family is missing and kept through the registration: the same object has to
    // switch from bullet to glyph, so the choice can't be fixed in its constructor.
    MIcon icon("add");
    EXPECT_TRUE(icon.drawsBullet());
    platform::VirtualBundleInfo bundle;
    bundle.setResourcesFolder(folder());
    fs::create_directories(bundle.resourcesFolder() / "Fonts");
    fs::copy_file(MaterialSymbols::builtFontFolder() / MaterialSymbols::fileName,
                  bundle.resourcesFolder() / "Fonts" / MaterialSymbols::fileName);
    EXPECT_EQ(MaterialSymbols::registerFont(bundle).outlined, MaterialSymbols::Registration::registered);
    EXPECT_FALSE(icon.drawsBullet());
    EXPECT_EQ(icon.text(), QString(QChar(0xE145)));
}

} // namespace
} // namespace varnok
