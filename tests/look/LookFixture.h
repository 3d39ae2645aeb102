#pragma once
// Shared by the look tests: the look reset to light, the icon font registered when built,
// and a temp folder for the pictures.

#include "look/FieldStyle.h"
#include "look/MaterialSymbols.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace varnok::looktest {

// Other tests remove the application fonts; registering again is a no-op while the font is there.
inline void registerIconFont() {
    MaterialSymbols::registerFont(std::vector<std::filesystem::path>{MaterialSymbols::builtFontFolder()});
}

class LookTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerIconFont();
        UIType::installApplicationFont();
        FieldStyle::install();
        Theme::force(std::nullopt);
        Theme::watchSystem();   // light under the offscreen platform, with the palette in place
    }
    void TearDown() override {
        Theme::force(std::nullopt);
        Theme::setSystemLook(varnok::Look::light);
    }
};

// The widget at its own size, laid out, as it is drawn.
inline QImage draw(QWidget& w) {
    w.adjustSize();
    w.ensurePolished();
    return w.grab().toImage();
}

inline std::filesystem::path pictureFolder() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-look-shots-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// Distinct colours in the picture: a blank or single-colour picture has one.
inline int colourCount(const QImage& image, int limit = 8) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
                seen.push_back(c);
                if (int(seen.size()) >= limit) return limit;
            }
        }
    return int(seen.size());
}

// A left click in the middle of a widget, as a hand would.
inline void click(QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() / 2, w.height() / 2)); }

} // namespace varnok::looktest
