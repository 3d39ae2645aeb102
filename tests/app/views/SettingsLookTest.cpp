#include "SettingsFixture.h"

#include "app/views/settings/SettingsRows.h"
#include "look/ThemeCheckBox.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>

#include <cmath>
#include <cstdlib>

namespace varnok::testing {
namespace {

using SettingsLookTest = SettingsFixture;

std::filesystem::path shotFolder() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-settings-shots-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    return dir;
}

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
            QApplication::processEvents();
            const QImage image = window->view().grab().toImage();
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
    const QImage whole = window->view().page(SettingsTab::features)->grab().toImage();
    EXPECT_GT(whole.height() / whole.devicePixelRatio(), 560);
    EXPECT_TRUE(whole.save(QString::fromStdString((shotFolder() / "features-whole.png").string())));
    std::printf("settings pictures in %s\n", shotFolder().c_str());
}

// A row whose content starts with a check box reads as one line: the label and the box's text
// stand on one baseline.
TEST_F(SettingsLookTest, RowsWithACheckBoxStandOnTheBoxsBaseline) {
    open();
    int seen = 0;
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::features}) {
        window->view().setTab(tab);
        QApplication::processEvents();
        for (QWidget* w : window->view().page(tab)->findChildren<QWidget*>(SettingsRow::rowName)) {
            auto* row = static_cast<SettingsRow*>(w);
            auto* box = dynamic_cast<ThemeCheckBox*>(row->content());
            if (!box) box = dynamic_cast<ThemeCheckBox*>(row->content()->findChild<QCheckBox*>());
            if (!box || box->mapTo(row, QPoint(0, 0)).y() > 0) continue;
            const ThemeLabel* label = row->labelView();
            const double labelBaseline = label->mapTo(row, QPoint(0, label->contentsRect().top())).y() +
                                         QFontMetricsF(label->font()).ascent();
            const double boxBaseline = box->mapTo(row, QPoint(0, 0)).y() + box->textBaseline();
            EXPECT_NEAR(labelBaseline, boxBaseline, 1.0) << row->label();
            ++seen;
        }
    }
    EXPECT_EQ(seen, 4);   // the login, menu-bar, update and pause-notice rows
}

// In both looks an unchecked box's border is the theme's line on the ground, so it can be seen.
TEST_F(SettingsLookTest, AnUncheckedBoxIsBorderedInTheLine) {
    open();
    int seen = 0;
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        QApplication::processEvents();
        for (QCheckBox* box : window->view().page(SettingsTab::general)->findChildren<QCheckBox*>()) {
            EXPECT_NE(dynamic_cast<ThemeCheckBox*>(box), nullptr) << box->text().toStdString();
            if (box->isChecked() || !box->isEnabled()) continue;
            const QImage image = box->grab().toImage();
            const double y = box->height() / 2.0;
            // The box's left edge: the border, then the ground inside it.
            const QColor border = image.pixelColor(QPoint(0, int(y)) * image.devicePixelRatio());
            const QColor inside = image.pixelColor(QPoint(8, int(y)) * image.devicePixelRatio());
            EXPECT_EQ(inside.rgb(), Theme::ground.resolve(look).rgb());
            EXPECT_LT(std::abs(border.lightness() - Theme::line.resolve(look).lightness()), 24)
                << box->text().toStdString() << (look == Look::dark ? " dark" : " light");
            ++seen;
        }
    }
    EXPECT_EQ(seen, 4);   // the login and update boxes, in each look
}

} // namespace
} // namespace varnok::testing
