/*
 * Renders the sample drawing and both whiteboards in the light and the dark look and saves them as
 * PNG files, with a separate picture of each toolbar. Beyond size and saving, it checks only that
 * the toolbar's ground colour turns up in the picture.
 */
#include "DrawFixture.h"

#include "look/MaterialSymbols.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "present/views/DrawSnapshot.h"

#include <cstdlib>

namespace varnok {
namespace {

// Where the pictures go: VARNOK_DRAW_PICTURES when set (to look at them), else a test folder.
class DrawPictureTest : public ::testing::Test {
protected:
    // The application has to exist before fonts can be registered, and the fonts before anything
    // is drawn with them.
    void SetUp() override {
        testing::ensureDrawApplication();
        MaterialSymbols::registerFont(std::vector<std::filesystem::path>{MaterialSymbols::builtFontFolder()});
        UIType::installApplicationFont();
    }
    // The forced look is shared by the whole process, so it is released for the tests that follow.
    void TearDown() override { Theme::force(std::nullopt); }
    testing::TempFolder tmp;
    std::filesystem::path folder() {
        const char* env = std::getenv("VARNOK_DRAW_PICTURES");
        // An empty variable counts as unset. A folder named there must exist already, since
        // QImage::save does not create one.
        return env && *env ? std::filesystem::path(env) : tmp.path();
    }
};

TEST_F(DrawPictureTest, EveryPictureInBothLooks) {
    using DrawSnapshot::Picture;
    EXPECT_EQ(DrawSnapshot::pictureFor("whiteboard:dark"), Picture::whiteboardDark);
    EXPECT_FALSE(DrawSnapshot::pictureFor("list"));
    const std::pair<Picture, const char*> pictures[] = {
        {Picture::drawing, "drawing"}, {Picture::whiteboard, "whiteboard"}, {Picture::whiteboardDark, "whiteboard-dark"}};
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        for (const auto& [picture, name] : pictures) {
            const QImage image = DrawSnapshot::draw(picture);
            ASSERT_EQ(image.size(), QSize(2880, 1800));
            // The look is added after the picture's own name: the dark whiteboard in the light
            // look becomes whiteboard-dark-light.png.
            const std::string file =
                (folder() / (std::string(name) + (look == Look::dark ? "-dark.png" : "-light.png"))).string();
            EXPECT_TRUE(image.save(QString::fromStdString(file))) << file;
            // The toolbar's ground is in the picture.
            bool ground = false;
            // Looks for one exact match on every third pixel both ways, enough to meet any solid
            // patch of 3 by 3.
            const QRgb want = Theme::ground.resolve(look).rgb();
            for (int x = 0; x < image.width() && !ground; x += 3)
                for (int y = 0; y < image.height() && !ground; y += 3) ground = image.pixel(x, y) == want;
            EXPECT_TRUE(ground) << name;
            const QImage bar = DrawSnapshot::toolbar(picture);
            EXPECT_TRUE(bar.save(QString::fromStdString(
                (folder() / ("toolbar-" + std::string(name) + (look == Look::dark ? "-dark.png" : "-light.png")))
                    .string())));
        }
    }
}

} // namespace
} // namespace varnok
