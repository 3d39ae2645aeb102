/*
 * Draws the settings window tab by tab in the light and dark looks, checks each picture's size and
 * number of colours, and saves it as a PNG. The pictures go to a new temporary folder that is left
 * in place, and its path is printed at the end so that they can be looked at.
 */
#include "SettingsFixture.h"

#include <QImage>

#include <cstdlib>

namespace varnok::testing {
namespace {

using SettingsLookTest = SettingsFixture;

// The static initialiser runs once, so all pictures of a run share one folder.
std::filesystem::path shotFolder() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-settings-shots-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// Samples every third pixel both ways and stops at 16 colours, which keeps the linear search
// short. A blank picture gives 1, well under the 8 the test asks for.
int colours(const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (std::find(seen.begin(), seen.end(), image.pixel(x, y)) == seen.end()) {
                seen.push_back(image.pixel(x, y));
                if (seen.size() >= 16) return 16;
            }
    return int(seen.size());
}

// Every tab drawn in both looks: the full 720 × 560 and never a blank picture.
TEST_F(SettingsLookTest, EveryTabDrawsInBothLooks) {
    open();
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        for (SettingsTab tab : allCases<SettingsTab>()) {
            window->view().setTab(tab);
            // Lets the events queued by the tab and look changes run before the picture is taken.
            QApplication::processEvents();
            const QImage image = window->view().grab().toImage();
            // The image is measured in device pixels: at a ratio of 2 it is 1440 × 1120, which
            // divides back to 720 × 560.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(720, 560));
            EXPECT_GE(colours(image), 8) << id(tab);
            const auto file = shotFolder() / (id(tab) + (look == Look::dark ? "-dark" : "-light") + ".png");
            EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
        }
    }
    // The features page is taller than the window: its whole length, with the pause section.
    Theme::force(Look::light);
    window->view().setTab(SettingsTab::features);
    QApplication::processEvents();
    // Grabs the page widget itself, since a picture of the view would stop at the window's height.
    const QImage whole = window->view().page(SettingsTab::features)->grab().toImage();
    EXPECT_GT(whole.height() / whole.devicePixelRatio(), 560);
    EXPECT_TRUE(whole.save(QString::fromStdString((shotFolder() / "features-whole.png").string())));
    std::printf("settings pictures in %s\n", shotFolder().c_str());
}

} // namespace
} // namespace varnok::testing
