/*
 * Drives the snapshot mode, which draws one screen of the program into a picture file, or writes a
 * width report as text, and then ends with an exit status. The mode, the output path and an
 * optional width are environment variables that have to be set before runSnapshot(). The status
 * lands in exits only once the virtual clock has been advanced. The mappings from a mode text to
 * its screen, tab, feature and sheet are checked directly on SnapshotRun, without a window. The
 * last test checks that such a run changes a copy of the user defaults and leaves the real ones
 * alone.
 */
#include "app/Snapshot.h"
#include "app/views/snapshot/SnapshotDefaults.h"
#include "app/views/snapshot/SnapshotRun.h"

#include "MainWindowTestFixture.h"
#include "app/AppModel.h"
#include "app/views/main/WindowWiring.h"
#include "base/Files.h"
#include "base/Json.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace varnok {
namespace {

using Screen = SnapshotRun::Screen;

class SnapshotTest : public testing::WindowsFixture {
protected:
    SnapshotTest() {
        make();
        // The path is set once here and the mode anew in each run(); a test that wants another
        // target overrides pathKey before it calls run().
        out = (root / "shot.png").string();
        services.env.set(Snapshot::pathKey, out);
    }
    // Runs the mode to its end on the virtual clock; the exit status.
    int run(const std::string& mode) {
        services.env.set(Snapshot::modeKey, mode);
        hub->runSnapshot();
        // Two seconds are enough for the settling time: the main window's run ends at 1.5 seconds,
        // as the test with the two clock steps pins down.
        clock.advance(2);
        // A result of -1 means that no exit was recorded. The last status counts and exits is not
        // emptied here, so a test that runs several modes clears it before each one.
        return exits.empty() ? -1 : exits.back();
    }
    // Drawn and not of one colour.
    static bool looksDrawn(const QImage& image) {
        std::set<QRgb> colours;
        // Every seventh pixel in both directions is sampled. A null image has no pixels, so it
        // yields no colours and counts as not drawn.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        return colours.size() > 3;
    }

    std::string out;
};

TEST_F(SnapshotTest, ModesChooseTheirScreen) {
    struct Case {
        const char* mode;
        Screen screen;
    };
    // The odd texts show how each mode is matched: "onboardingX" still gives the onboarding, while
    // "minwidthX" is not taken for "minwidth" and falls through to the main window, as "list"
    // does.
    const Case cases[] = {
        {"windowchoices", Screen::windowChoices}, {"minwidth", Screen::minWidth},
        {"presentfull", Screen::presentFull},     {"onboarding", Screen::onboarding},
        {"onboardingX", Screen::onboarding},      {"palettedetail", Screen::paletteDetail},
        {"settingdraft:/a.json", Screen::settingDraft}, {"addsetting:", Screen::addSetting},
        {"settings", Screen::settings},           {"settings:sync", Screen::settings},
        {"list", Screen::main},                   {"remapadd", Screen::main},
        {"minwidthX", Screen::main},
    };
    for (const Case& c : cases) EXPECT_EQ(SnapshotRun::screenFor(c.mode), c.screen) << c.mode;
}

TEST_F(SnapshotTest, TabsFeaturesAndSheets) {
    EXPECT_EQ(SnapshotRun::tabFor("settings"), SettingsTab::general);
    EXPECT_EQ(SnapshotRun::tabFor("settings:"), SettingsTab::general);
    EXPECT_EQ(SnapshotRun::tabFor("settings:nope"), SettingsTab::general);
    EXPECT_EQ(SnapshotRun::tabFor("settings:sync"), SettingsTab::sync);
    // Whatever single character follows "settings" is skipped, not only a colon, so the tab name
    // is read from the tenth character on. An empty or unknown name gives the general tab.
    EXPECT_EQ(SnapshotRun::tabFor("settingsXadvanced"), SettingsTab::advanced);

    struct Case {
        const char* mode;
        Feature feature;
        bool sheet;
    };
    // "macros" goes to the launcher although "macro" is a feature of its own, so a mode that
    // merely starts with "macro" is not enough. "palettename" and "paletteitem" do reach the
    // palette, with a sheet.
    const Case cases[] = {
        {"list", Feature::launcher, false},   {"keyboard", Feature::launcher, false}, {"edit", Feature::launcher, true},
        {"swapkeys", Feature::swap, false},   {"remap", Feature::remap, false},       {"remapadd", Feature::remap, true},
        {"remapkeyboard", Feature::remap, true}, {"macro", Feature::macro, false},    {"macros", Feature::launcher, false},
        {"palette", Feature::palette, false}, {"paletteitem", Feature::palette, true}, {"palettename", Feature::palette, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapshotRun::featureFor(c.mode), c.feature) << c.mode;
        EXPECT_EQ(SnapshotRun::drawsSheet(c.mode), c.sheet) << c.mode;
    }
}

TEST_F(SnapshotTest, TheMainWindowIsDrawnAfterItSettled) {
    services.env.set(Snapshot::modeKey, "list");
    hub->runSnapshot();
    // At 1.4 seconds nothing may have ended yet, and the further 0.1 seconds bring the exit.
    // Comparing the whole vector also proves that there was just one exit.
    clock.advance(1.4);
    EXPECT_TRUE(exits.empty());
    clock.advance(0.1);
    ASSERT_EQ(exits, std::vector<int>{Snapshot::drawn});
    QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    // The picture is in device pixels, so it is divided by the pixel ratio before it is compared
    // with the window's logical size.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1100, 760));
    EXPECT_TRUE(looksDrawn(image));
    EXPECT_EQ(model().feature.get(), Feature::launcher);
}

TEST_F(SnapshotTest, TheWidthVariableSetsTheContentWidth) {
    services.env.set(Snapshot::widthKey, "1300");
    ASSERT_EQ(run("swap"), Snapshot::drawn);
    EXPECT_EQ(QImage(QString::fromStdString(out)).width(), 1300);
    EXPECT_EQ(model().feature.get(), Feature::swap);
}

TEST_F(SnapshotTest, AWidthThatIsNoNumberLeavesTheSize) {
    services.env.set(Snapshot::widthKey, "wide");
    ASSERT_EQ(run("swap"), Snapshot::drawn);
    // A width text that cannot be read as a number does not stop the run: the picture keeps the
    // usual 1100 pixels.
    EXPECT_EQ(QImage(QString::fromStdString(out)).width(), 1100);
}

TEST_F(SnapshotTest, SettingsTabsAndTheOnboardingAreDrawn) {
    for (const char* mode : {"settings", "settings:features", "settings:keys", "settings:sync", "settings:permissions",
                             "settings:advanced", "onboarding"}) {
        // Both the old status and the old picture have to go before each mode; otherwise a mode
        // that drew nothing could pass on what the one before it left behind.
        exits.clear();
        std::filesystem::remove(out);
        ASSERT_EQ(run(mode), Snapshot::drawn) << mode;
        QImage image(QString::fromStdString(out));
        ASSERT_FALSE(image.isNull()) << mode;
        EXPECT_TRUE(looksDrawn(image)) << mode;
    }
}

TEST_F(SnapshotTest, TheOnboardingCountsOnlyTheFreshFeaturesAndStoresNoSwitch) {
    // The keys are noted before the run, because the switches it turns off must exist in memory
    // only: five features end up disabled, yet no key is added to the defaults.
    const auto before = defaults().keys();
    ASSERT_EQ(run("onboarding"), Snapshot::drawn);
    EXPECT_EQ(engines->switches.disabled(),
              (std::set<Feature>{Feature::remap, Feature::macro, Feature::window, Feature::present, Feature::clipboard}));
    EXPECT_EQ(defaults().keys(), before);
}

TEST_F(SnapshotTest, TheWidthReportHasOneLinePerFeature) {
    ASSERT_EQ(run("minwidth"), Snapshot::drawn);
    const std::string text = readFile(out);
    // Checked on the raw text, since std::getline would swallow a final line break and the line
    // count below would not show it.
    EXPECT_NE(text.back(), '\n');
    std::vector<std::string> lines;
    std::string line;
    std::stringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    // Only the first width is pinned; the text ends after the label of the second one, whose
    // number is left open.
    EXPECT_EQ(lines[0].rfind("swap\t全体 927\t画面だけ ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[7].rfind("clipboard\t", 0), 0u);
    // Widths are cut to whole numbers, not rounded: 927.9 becomes 927.
    EXPECT_EQ(SnapshotRun::widthLine(Feature::macro, 927.9, 870.2), "macro\t全体 927\t画面だけ 870");
}

TEST_F(SnapshotTest, WhatCannotBeWrittenEndsWithItsOwnStatus) {
    // A folder that is a file cannot hold the picture.
    writeFileAtomically(root / "plain", "x");
    services.env.set(Snapshot::pathKey, (root / "plain" / "shot.png").string());
    // One mode writes a picture and the other a text, so both ways of writing have to report the
    // failure.
    for (const char* mode : {"list", "minwidth"}) {
        exits.clear();
        EXPECT_EQ(run(mode), Snapshot::notWritten) << mode;
    }
}

TEST_F(SnapshotTest, ScreensNotInThisBuildHaveNothingToDraw) {
    for (const char* mode : {"windowchoices", "presentfull", "palettedetail", "addsetting:"}) {
        exits.clear();
        EXPECT_EQ(run(mode), Snapshot::nothingToDraw) << mode;
    }
    // Looked at once after the loop: a file left by any of the four modes would still be there.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SnapshotTest, ASnapshotRunStoresNoUserDefault) {
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults real(bundle);
    real.set("feature", "macro");
    real.set("tapInterval", 0.4);
    real.setDictionary("windowFrames", Json{{"0,0,1440x900", "1,2,3,4"}});
    real.setData("blob", "\x01\x02");
    platform::VirtualEnvironment env;
    platform::Platform p;
    p.defaults = &real;
    p.env = &env;

    // Without the mode the real defaults stay in place.
    auto wiring = WindowWiring::features();
    // The returned value is kept in a variable so that whatever it owns lives to the end of the
    // test, while p.defaults is in use.
    auto held = wiring.front().preparePlatform(p);
    EXPECT_EQ(p.defaults, &real);

    // Setting the path variable is enough here; the mode variable stays unset, and the next
    // preparePlatform() swaps p.defaults for another object.
    env.set(Snapshot::pathKey, "/tmp/x.png");
    auto held2 = WindowWiring::features().front().preparePlatform(p);
    ASSERT_NE(p.defaults, &real);
    platform::UserDefaults& shot = *p.defaults;
    EXPECT_EQ(shot.string("feature"), "macro");
    EXPECT_EQ(shot.doubleValue("tapInterval"), 0.4);
    EXPECT_EQ(shot.data("blob"), std::string("\x01\x02"));
    EXPECT_TRUE(shot.dictionary("windowFrames").has_value());
    // One value of each kind of change: two overwritten, one removed. The copy must show the
    // change and the real defaults must keep "macro", 0.4 and the window frames.
    shot.set("feature", "palette");
    shot.set("tapInterval", 0.6);
    shot.remove("windowFrames");
    EXPECT_EQ(shot.string("feature"), "palette");
    EXPECT_EQ(real.string("feature"), "macro");
    EXPECT_EQ(real.doubleValue("tapInterval"), 0.4);
    EXPECT_TRUE(real.has("windowFrames"));
}

} // namespace
} // namespace varnok
