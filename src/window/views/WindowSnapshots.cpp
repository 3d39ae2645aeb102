/*
 * Draws three pictures of the window feature without putting a window on the screen, and offers
 * each one as a snapshot mode. modes() ties a name to a picture function; the drawing waits until
 * the mode's draw function is called. That function makes the image, takes the target path from
 * the environment, saves a PNG and reports the outcome through finish. The picture functions take
 * no arguments and build what they need as locals, so they can also be called directly, without a
 * Core. Colours come from the theme's current look at the time of the call.
 */
#include "window/views/WindowSnapshots.h"

#include "app/Core.h"
#include "app/Snapshot.h"
#include "look/ChoiceTiles.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "window/WindowSpot.h"
#include "window/views/SnapPanels.h"
#include "window/views/TestWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace varnok::WindowSnapshots {

namespace {
constexpr int kPanelWidth = 360, kPanelHeight = 240, kMargin = 24;

// The closure copies the function pointer but holds core by reference, so core has to outlive the
// mode. The string that draw is given is not used.
SnapshotMode mode(const char* name, Core& core, QImage (*picture)()) {
    SnapshotMode m;
    m.name = name;
    m.draw = [&core, picture](const std::string&, std::function<void(int)> finish) {
        const QImage image = picture();
        // A platform without an environment and an environment without a path both end as an empty
        // path, which takes the same failure branch as a save that did not work.
        const std::string path = core.platform().env ? Snapshot::path(*core.platform().env).value_or("") : "";
        if (path.empty() || !image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
            // finish is called once on either way through; without the return below, a failed
            // write would go on to report drawn as well.
            finish(Snapshot::notWritten);
            return;
        }
        finish(Snapshot::drawn);
    };
    return m;
}
} // namespace

QImage snapPanels() {
    const qreal scale = 1;   // the size a user sees, as every snapshot
    // Two panels with a margin before, between and after them: 2 * 360 + 3 * 24 = 792 wide, and
    // 240 + 2 * 24 = 288 high.
    QImage image(QSize(2 * kPanelWidth + 3 * kMargin, kPanelHeight + 2 * kMargin) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, so the ground has to be filled in before anything is
    // painted.
    image.fill(Theme::ground.resolve(Theme::look()));
    QPainter p(&image);
    QtSnapPanel::paint(p, QRectF(kMargin, kMargin, kPanelWidth, kPanelHeight), QtSnapPanel::Style::preview);
    // The second panel starts at 2 * 24 + 360 = 408 and ends at 768, which leaves the right margin
    // of 24.
    QtSnapPanel::paint(p, QRectF(2 * kMargin + kPanelWidth, kMargin, kPanelWidth, kPanelHeight),
                       QtSnapPanel::Style::outline);
    return image;
}

QImage testWindow() {
    // The count goes to a folder of its own that leaves with the picture.
    QTemporaryDir folder;
    // The folder is declared first, so the helper is destroyed before the folder and its count
    // file are removed.
    TestWindow helper(std::filesystem::path(folder.path().toStdString()) / "count");
    // Offscreen windows have no decoration: the title bar is drawn here, as the desktop would.
    const Look look = Theme::look();
    constexpr int bar = 28;
    const qreal scale = 1;   // the size a user sees, as every snapshot
    QWidget& w = *helper.window();
    // The image is 28 higher than the window to make room for the title bar; the window itself is
    // rendered below, from y = 28.
    QImage image(QSize(w.width(), w.height() + bar) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::ground.resolve(look));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, w.width(), bar), Theme::surface.resolve(look));
    // The dividing line takes the bar's own last row, y = 27, so it covers nothing of the window's
    // content.
    p.fillRect(QRect(0, bar - 1, w.width(), 1), Theme::line.resolve(look));
    p.setFont(UIType::body());
    p.setPen(Theme::ink.resolve(look));
    p.drawText(QRect(0, 0, w.width(), bar), Qt::AlignCenter, w.windowTitle());
    w.render(&p, QPoint(0, bar));
    return image;
}

QImage windowChoices() {
    // The tiles' bindings are made from these two locals. They are declared before shot, so they
    // are still there when shot deletes its tiles.
    WindowAction a = WindowAction::leftThird;
    WindowSpot spot = WindowSpot::topRightQuarter;
    QWidget shot;
    shot.setAutoFillBackground(true);
    QPalette palette = shot.palette();
    palette.setColor(QPalette::Window, Theme::ground.now());
    shot.setPalette(palette);
    auto* row = new QHBoxLayout(&shot);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(32);
    // Adds one column of fixed width to the row and returns its layout, so that block can append
    // sections under the heading.
    auto column = [&](const std::string& heading, int spacing) {
        auto* c = new QWidget(&shot);
        c->setFixedWidth(560);
        auto* v = new QVBoxLayout(c);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(spacing);
        v->addWidget(new ThemeLabel(heading, UIType::heading(), Theme::ink, c));
        row->addWidget(c, 0, Qt::AlignTop);
        return v;
    };
    // The block is made without a parent; adding it to the column's layout gives it one, and shot
    // then owns the whole tree.
    auto block = [](QVBoxLayout* into, const std::string& title, QWidget* tiles) {
        auto* b = new QWidget;
        auto* v = new QVBoxLayout(b);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        auto* t = new ThemeLabel(title, UIType::note(), Theme::sub, b);
        t->setIndent(2);
        v->addWidget(t);
        tiles->setParent(b);
        v->addWidget(tiles);
        into->addWidget(b);
    };
    QVBoxLayout* keys = column(L("キーの割り当て"), 6);
    for (const auto& section : windowActionSections()) {
        std::vector<std::pair<WindowAction, std::string>> options;
        for (WindowAction x : section.actions) options.emplace_back(x, tileLabel(x));
        block(keys, section.title, new ChoiceTiles<WindowAction>(options, Binding<WindowAction>::of(a), section.columns));
    }
    QVBoxLayout* macros = column(L("マクロ"), 8);
    const auto sections = windowSpotSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<std::pair<WindowSpot, std::string>> options;
        std::map<WindowSpot, std::string> notes;
        for (WindowSpot x : sections[i].spots) {
            options.emplace_back(x, tileLabel(x));
            // Just the first and the last section carry notes: with four sections, i = 0 and i =
            // 3. Adding 1 to i avoids subtracting from an unsigned size, which would wrap at zero.
            if (i == 0 || i + 1 == sections.size()) notes[x] = note(x);
        }
        block(macros, sections[i].title,
              new ChoiceTiles<WindowSpot>(options, Binding<WindowSpot>::of(spot), sections[i].columns, notes));
    }
    keys->addStretch(1);
    macros->addStretch(1);
    // The widget is never shown, so its size has to be settled here, before the image takes it.
    // The margins, the two columns and the gap need 24 + 560 + 32 + 560 + 24 = 1200 across.
    shot.adjustSize();
    const qreal scale = 1;   // the size a user sees, as every snapshot
    QImage image(shot.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::ground.now());
    shot.render(&image);
    return image;
}

// The names are what a snapshot is asked for by, so renaming one changes how it is called up from
// outside.
std::vector<SnapshotMode> modes(Core& core) {
    return {mode("snappanels", core, &snapPanels), mode("testwindow", core, &testWindow),
            mode("windowchoices", core, &windowChoices)};
}

} // namespace varnok::WindowSnapshots
