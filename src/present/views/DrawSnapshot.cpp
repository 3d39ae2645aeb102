/*
 * Makes still pictures of the drawing without opening a window. A Scene turns the wanted picture
 * into settings, colours and board flags, and its fill() loads those into a toolbar state.
 * toolbar() renders a real DrawToolbarView from such a state, and draw() renders sample strokes on
 * a canvas, then lays that toolbar image over them. Each of the two builds its own Scene from the
 * same Picture, which is what keeps bar and strokes in agreement.
 */
#include "present/views/DrawSnapshot.h"

#include "base/L10n.h"
#include "present/BoardColors.h"
#include "present/DrawGeometry.h"
#include "present/DrawSamples.h"
#include "present/DrawToolbarState.h"
#include "present/views/DrawCanvasView.h"
#include "present/views/DrawToolbarView.h"

#include <QPainter>

namespace varnok::DrawSnapshot {

std::optional<Picture> pictureFor(const std::string& mode) {
    if (mode == "drawing") return Picture::drawing;
    if (mode == "whiteboard") return Picture::whiteboard;
    if (mode == "whiteboard:dark") return Picture::whiteboardDark;
    return std::nullopt;
}

namespace {

struct Scene {
    PresentSettings settings;
    bool board = false;
    bool dark = false;
    std::vector<std::uint32_t> colors;

    explicit Scene(Picture picture) {
        board = picture != Picture::drawing;
        dark = picture == Picture::whiteboardDark;
        settings.draw.toolbarPosition = picture == Picture::drawing      ? ToolbarPosition::top
                                        : picture == Picture::whiteboard ? ToolbarPosition::left
                                                                         : ToolbarPosition::right;
        // Board colours are adapted to the ground; the overlay keeps the settings' colours as they
        // are.
        colors = board ? BoardColors::adapt(settings.draw.colors, dark) : settings.draw.colors;
    }

    // As a session fills it after its sample strokes.
    void fill(DrawToolbarState& state) const {
        state.setColors(colors);
        state.setKeys(settings.draw.keyMap());
        state.setIsBoard(board);
        state.setVertical(vertical(settings.draw.toolbarPosition));
        state.setTool(board ? DrawTool::pen : DrawTool::highlighter);
        // Counted from zero: 4 marks the fifth dot and 1 the second. With fewer colours than that,
        // no dot is marked.
        state.setColorIndex(board ? 4 : 1);
        state.setCanUndo(true);
        state.setHasStrokes(true);
        state.setFinishLabel(board ? L("ホワイトボードを閉じる（esc）") : L("描くのを終える（esc）"));
        state.setPageText("1／1");
    }
};

} // namespace

QImage toolbar(Picture picture, double scale) {
    const Scene scene(picture);
    DrawToolbarState state;
    scene.fill(state);
    DrawToolbarView bar(state);
    // The bar is never shown, so its size has to be settled here, before the image is allocated
    // from it.
    bar.adjustSize();
    bar.ensurePolished();
    QImage image(bar.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // Lets the bar paint in points while the image holds scale times as many pixels. Without it,
    // at scale 2 the bar would fill just the top left quarter.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // DrawChildren without the window background flag keeps the corners outside the rounded bar
    // transparent.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage draw(Picture picture, double width, double height, double scale) {
    const Scene scene(picture);
    const auto strokes = scene.board ? DrawSamples::board(scene.colors, scene.settings.draw.width, width, height, 0)
                                     : DrawSamples::overlay(scene.settings.draw, width, height, 0);
    DrawCanvasView canvas(QSize(static_cast<int>(width), static_cast<int>(height)), {0, 0}, scale);
    if (scene.board) {
        canvas.setGround(DrawGround{scene.dark ? QColor(Qt::black) : QColor(Qt::white), std::nullopt, scene.dark});
        canvas.setPattern(scene.dark ? BoardPattern::lines : BoardPattern::grid, scene.dark);
    }
    canvas.render(strokes);
    const QImage bar = toolbar(picture, scale);
    // The image's width is in pixels, while placement works in points: 120 pixels at scale 2 are
    // 60 points.
    const double barWidth = bar.width() / scale, barHeight = bar.height() / scale;

    QImage out(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    // The overlay is shown over grey (white level 0.55), the boards are opaque.
    out.fill(QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), canvas.image());
    // The bar's place on a screen whose visible frame leaves the menu bar out.
    const DrawRect visible{0, 0, width, height - 25};
    // The result is the bar's lower left corner, y counted upwards. At height 900 the visible
    // frame ends at 875, leaving the top 25 points free.
    const DrawPoint o = DrawGeometry::toolbarOrigin(scene.settings.draw.toolbarPosition, {barWidth, barHeight}, visible);
    // Set after the canvas is drawn, so it affects the bar alone. The bar image carries the same
    // ratio, so the two cancel and its pixels land one to one.
    p.scale(scale, scale);
    // Flips y for the painter, which counts downwards: with height 900, o.y 800 and a bar 42 high,
    // the top edge lands at 58.
    p.drawImage(QPointF(o.x, height - (o.y + barHeight)), bar);
    return out;
}

} // namespace varnok::DrawSnapshot
