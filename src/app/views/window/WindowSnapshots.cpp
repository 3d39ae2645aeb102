/*
 * Draws pictures of the window management off screen and makes each one a snapshot mode. A mode
 * holds a drawing function. When run, it calls that function, asks the environment where the PNG
 * goes, saves it and hands the outcome to its callback. Both pictures are drawn at twice their
 * logical size on the ground colour of the current look.
 */
#include "app/views/window/WindowSnapshots.h"

#include "app/Core.h"
#include "app/views/snapshot/Snapshot.h"
#include "app/views/window/TestWindow.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "window/views/SnapPanels.h"

#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace varnok::WindowSnapshots {

namespace {
constexpr int kPanelWidth = 360, kPanelHeight = 240, kMargin = 24;

// Builds a mode around one drawing function. The lambda keeps a reference to core, so core must
// outlive the mode.
SnapshotMode mode(const char* name, Core& core, QImage (*picture)()) {
    SnapshotMode m;
    m.name = name;
    m.draw = [&core, picture](const std::string&, std::function<void(int)> finish) {
        const QImage image = picture();
        // Without an environment, or without a path in it, the path stays empty and the run ends
        // as notWritten.
        const std::string path = core.platform().env ? Snapshot::path(*core.platform().env).value_or("") : "";
        if (path.empty() || !image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
            finish(Snapshot::notWritten);
            return;
        }
        finish(Snapshot::drawn);
    };
    return m;
}
} // namespace

QImage snapPanels() {
    const qreal scale = 2;
    // Two panels and three margins across give 2 * 360 + 3 * 24 = 792 by 288 logical units, so
    // 1584 by 576 pixels at scale 2.
    QImage image(QSize(2 * kPanelWidth + 3 * kMargin, kPanelHeight + 2 * kMargin) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::ground.resolve(Theme::look()));
    QPainter p(&image);
    QtSnapPanel::paint(p, QRectF(kMargin, kMargin, kPanelWidth, kPanelHeight), QtSnapPanel::Style::preview);
    QtSnapPanel::paint(p, QRectF(2 * kMargin + kPanelWidth, kMargin, kPanelWidth, kPanelHeight),
                       QtSnapPanel::Style::outline);
    return image;
}

QImage testWindow() {
    // The count goes to a folder of its own that leaves with the picture.
    QTemporaryDir folder;
    // Declared after the folder, so the helper is destroyed first and its folder still exists
    // until then.
    TestWindow helper(std::filesystem::path(folder.path().toStdString()) / "count");
    // Offscreen windows have no decoration: the title bar is drawn here, as the desktop would.
    const Look look = Theme::look();
    constexpr int bar = 28;
    const qreal scale = 2;
    QWidget& w = *helper.window();
    QImage image(QSize(w.width(), w.height() + bar) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::ground.resolve(look));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, w.width(), bar), Theme::surface.resolve(look));
    p.fillRect(QRect(0, bar - 1, w.width(), 1), Theme::line.resolve(look));
    p.setFont(UIType::body());
    p.setPen(Theme::ink.resolve(look));
    p.drawText(QRect(0, 0, w.width(), bar), Qt::AlignCenter, w.windowTitle());
    // Moved down by the bar's height, so the window's content starts just below the title bar
    // drawn above.
    w.render(&p, QPoint(0, bar));
    return image;
}

std::vector<SnapshotMode> modes(Core& core) {
    return {mode("snappanels", core, &snapPanels), mode("testwindow", core, &testWindow)};
}

} // namespace varnok::WindowSnapshots
