/*
 * Draws the shared controls and the menus off to image files for a person to look at, and checks a
 * few facts that a program can judge: background colours, the number of colours, and icons drawn
 * as symbols. The gallery is grabbed once in each look from the same widget, so the second picture
 * also shows that the controls already built follow a change of the look.
 */
#include "base/L10n.h"
#include "base/VirtualClock.h"
#include "look/ActionButton.h"
#include "look/ChoiceChip.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/ModifierComboPicker.h"
#include "look/SegmentedChoice.h"
#include "look/StateBadge.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "LookFixture.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace varnok {
namespace {

using Pictures = looktest::LookTest;

enum class Where { here, shared, custom };

// Every shared control on one page, as a pane would place them.
class Gallery : public QWidget {
public:
    Gallery() {
        // Without this a child widget need not paint its own background; the test reads the window
        // colour from a corner pixel.
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        // The margin of 20 keeps the controls away from the pixel at (2, 2) that the test samples.
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addWidget(new ThemeLabel("共通の見た目", UIType::title(), Theme::ink, this));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        for (auto [kind, title] : std::vector<std::pair<ActionKind, std::string>>{
                 {ActionKind::primary, "始める"}, {ActionKind::sub, "あとで"}, {ActionKind::stop, "削除"},
                 {ActionKind::small, "変更"}, {ActionKind::ghost, "その他"}, {ActionKind::raised, "選ぶ…"},
                 {ActionKind::raisedSmall, "開く"}})
            buttons->addWidget(new ActionButton(title, kind, {}, this));
        auto* disabled = new ActionButton("add", "追加", ActionKind::primary, {}, this);
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        buttons->addStretch(1);
        column->addLayout(buttons);

        // This control and the tiles below are bound to the same where_, so both show the shared
        // folder as chosen. The bound members get their starting values before the constructor's
        // body runs, so the controls never read them unset.
        column->addWidget(new SegmentedChoice<Where>(
            {{Where::here, "このMac"}, {Where::shared, "共有フォルダ"}, {Where::custom, "ほかの場所"}},
            Binding<Where>::of(where_), this));
        auto* chips = new QHBoxLayout;
        chips->addWidget(new ChoiceChip("1", true, {}, this));
        chips->addWidget(new ChoiceChip("2", false, {}, this));
        chips->addWidget(new StateBadge("許可済み", Theme::good, Theme::goodSoft, this));
        chips->addWidget(new StateBadge("未許可", Theme::stop, Theme::stopSoft, this));
        chips->addWidget(new StateBadge("12 件", Theme::warn, Theme::warnSoft, this));
        chips->addStretch(1);
        column->addLayout(chips);

        column->addWidget(new ChoiceTiles<Where>(
            {{Where::here, "このMacだけ"}, {Where::shared, "共有フォルダ"}, {Where::custom, "ほかの場所"}},
            Binding<Where>::of(where_), 2, {{Where::here, "設定はこのMacに置きます"}, {Where::shared, "ほかのMacと同じ設定"}},
            {{Where::here, "computer"}, {Where::shared, "folder_shared"}}, this));

        field_ = new QLineEdit("検索", this);
        column->addWidget(field_);
        inputFocusRing(field_);

        column->addWidget(new ModifierComboPicker({{0x100, 5}, {0x300, 2}, {0x20100, 1}},
                                                  Binding<std::uint32_t>::of(mods_), this));
        column->addStretch(1);
    }
    // Owned by the gallery as its child; kept so that the test can give it the focus before the
    // picture is taken.
    QLineEdit* field_;

private:
    Where where_ = Where::shared;
    std::uint32_t mods_ = 0x100;
};

// Returns void because the ASSERT macros need that. A failed save leaves this function only, and
// the calling test goes on with its own checks.
void save(const QImage& image, const std::string& name) {
    const auto path = looktest::pictureFolder() / name;
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
    std::printf("picture: %s\n", path.c_str());
}

TEST_F(Pictures, GalleryDrawsInBothLooks) {
    Gallery gallery;
    gallery.resize(760, 640);
    gallery.show();
    gallery.activateWindow();
    // The window is activated first, since a field shows focus only in the active window.
    gallery.field_->setFocus();
    QApplication::processEvents();
    // The light picture has to be taken before the look is forced, because the look is shared by
    // the whole program and the same gallery is drawn again in dark.
    const QImage light = gallery.grab().toImage();
    Theme::force(Look::dark);
    QApplication::processEvents();
    const QImage dark = gallery.grab().toImage();
    // The icons can be checked only where the symbol font is installed; elsewhere this part is
    // skipped and the pictures are still made.
    if (MaterialSymbols::familyAvailable(MaterialSymbols::family)) {
        // MIcon has no meta-object of its own, so findChildren cannot tell it apart.
        for (QWidget* child : gallery.findChildren<QWidget*>()) {
            if (auto* icon = dynamic_cast<MIcon*>(child)) {
                EXPECT_FALSE(icon->drawsBullet()) << icon->name();
            }
        }
    }
    save(light, "gallery-light.png");
    save(dark, "gallery-dark.png");
    // A page that failed to draw would be little more than its background, so a minimum number of
    // colours shows that the controls painted something.
    EXPECT_GE(looktest::colourCount(light), 8);
    EXPECT_EQ(light.pixelColor(2, 2), hexColor(0xFFFFFF));
    EXPECT_EQ(dark.pixelColor(2, 2), hexColor(0x1F2226));
}

} // namespace
} // namespace varnok

#include "standard-menus/views/MainMenu.h"
#include "standard-menus/views/MenuBars.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace varnok {
namespace {

TEST_F(Pictures, MenuBarAndEditMenuDraw) {
    StandardMenus::Config config;
    config.appName = "Varnok";
    config.version = "1.0";
    config.showSettings = [] {};
    // Declared before the window, so it is destroyed after the window whose bar it supplied.
    MenuBars bars(mainMenu(config, {}, {}, nullptr));
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    QMenuBar* bar = bars.attach(&window);
    window.resize(600, 200);
    window.show();
    QApplication::processEvents();
    save(window.grab().toImage(), "menubar.png");
    // The menu is found by its place, third on the bar, so a menu added in front of it would make
    // this test grab another one.
    QMenu* edit = bar->actions()[2]->menu();
    ASSERT_NE(edit, nullptr);
    // The menu is never popped up, so its style and size are settled by hand before it is grabbed.
    edit->ensurePolished();
    edit->adjustSize();
    const QImage image = edit->grab().toImage();
    save(image, "edit-menu.png");
    EXPECT_GE(looktest::colourCount(image), 3);
}

} // namespace
} // namespace varnok
