/*
 * Lets the user cut a region out of a picture of the screen when an interactive screencapture
 * command is started, and hands other commands to the wrapped tools. start() takes the picture
 * first, then shows it in a Selection window that holds the mouse and the keyboard. A drag saves
 * the cut as PNG and Escape gives up; both end in finish(), which drops the window and reports
 * through done_. One selection runs at a time, and its answers need Qt's event loop, since they
 * are posted to a later turn.
 */
#include "platform/linux/X11RegionTool.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnok::platform {

namespace {
// The last argument is the target file, so "-i" counts only before it: {"-i", "a.png"} matches,
// {"a.png", "-i"} does not. The size test comes first because end() - 1 needs a non-empty list.
bool interactiveCapture(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    return tool == "/usr/sbin/screencapture" && args.size() >= 2 &&
           std::find(args.begin(), args.end() - 1, "-i") != args.end() - 1;
}
} // namespace

// The picture taken, full screen over everything; the cut is made from the picture, never from
// what the window paints (the veil and the outline are not in it).
class X11RegionTool::Selection final : public QWidget {
public:
    Selection(Picture picture, std::string target, std::function<void(ToolResult)> end)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint),
          picture_(std::move(picture)), target_(std::move(target)), end_(std::move(end)),
          image_(picture_.rgba.data(), int(picture_.width), int(picture_.height), int(picture_.width * 4),
                 QImage::Format_RGBA8888) {
        // X11RegionTool owns the window through a unique_ptr, so Qt must not delete it on its own.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
    }
    // Shown, and the pointer and the keyboard taken once the window is mapped (the requests go in
    // order on Qt's connection, so the grabs find it viewable).
    void open(QRect geometry) {
        setGeometry(geometry);
        show();
        raise();
        activateWindow();
        grabMouse();
        grabKeyboard();
    }
    void close() {
        releaseKeyboard();
        releaseMouse();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(rect(), image_);
        p.fillRect(rect(), QColor(0, 0, 0, 60));
        if (const QRect r = shown(); !r.isEmpty()) {
            // The same part of the picture drawn again over the veil, so that the region stands
            // out at full brightness.
            p.drawImage(r, image_, cut());
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size; the
            // adjustment keeps the outline inside the region.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Both ends start at the press, so the cut is empty until the pointer moves.
        from_ = to_ = pixel(e->position());
        dragging_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        to_ = pixel(e->position());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_ || e->button() != Qt::LeftButton) return;
        dragging_ = false;
        to_ = pixel(e->position());
        const QRect r = cut();
        // A click without a drag cuts nothing; the tool stays up.
        if (r.isEmpty()) return update();
        // The format is given outright, so the target's extension does not matter.
        const bool saved = image_.copy(r).save(QString::fromStdString(target_), "PNG");
        ToolResult result;
        result.started = true;
        result.exitStatus = saved ? 0 : 1;
        if (!saved) result.errorOutput = "could not write " + target_;
        end_(std::move(result));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Escape) return;
        ToolResult result;
        result.started = true;
        // The same status as a failed save, but with errorOutput left empty.
        result.exitStatus = 1;
        end_(std::move(result));
    }

private:
    // The picture's pixel under a point of the window, within the picture.
    QPoint pixel(QPointF at) const {
        // The window and the picture may differ in size: with a picture 3840 wide in a window 1920
        // wide, x = 100 becomes pixel 200. The upper clamp is the width itself, one past the last
        // pixel, because cut() leaves the far edge out; a pointer held beyond the right side still
        // cuts up to the last column.
        const double sx = width() > 0 ? double(picture_.width) / width() : 1, sy = height() > 0 ? double(picture_.height) / height() : 1;
        return {std::clamp(int(std::floor(at.x() * sx)), 0, int(picture_.width)),
                std::clamp(int(std::floor(at.y() * sy)), 0, int(picture_.height))};
    }
    // From the press to the pointer, the far edges left out: a drag of 24 pixels cuts 24.
    QRect cut() const {
        // The direction of the drag does not matter: from (30, 40) to (6, 10) gives a corner at
        // (6, 10) and a size of 24 by 30. A purely horizontal or vertical drag has one side of
        // zero and counts as empty.
        return QRect(QPoint(std::min(from_.x(), to_.x()), std::min(from_.y(), to_.y())),
                     QSize(std::abs(to_.x() - from_.x()), std::abs(to_.y() - from_.y())));
    }
    // The cut scaled back from picture pixels to window coordinates, the reverse of pixel(); for
    // painting only, so its rounding never reaches the saved file.
    QRect shown() const {
        const QRect c = cut();
        if (c.isEmpty() || picture_.width <= 0 || picture_.height <= 0) return {};
        const double sx = double(width()) / picture_.width, sy = double(height()) / picture_.height;
        return QRect(QPoint(int(std::lround(c.x() * sx)), int(std::lround(c.y() * sy))),
                     QSize(int(std::lround(c.width() * sx)), int(std::lround(c.height() * sy))));
    }

    // Must stay declared before image_, which uses these pixels without copying them: members are
    // initialised in this order and destroyed in reverse.
    Picture picture_;
    std::string target_;
    std::function<void(ToolResult)> end_;
    QImage image_;   // over picture_'s pixels
    QPoint from_, to_;
    bool dragging_ = false;
};

X11RegionTool::X11RegionTool(ScreenCapture& capture, std::function<Point()> rootOrigin, SystemTools& rest)
    : capture_(capture), rootOrigin_(std::move(rootOrigin)), rest_(rest) {}

X11RegionTool::~X11RegionTool() {
    // Gives the mouse and the keyboard back before the window is destroyed; a selection still open
    // ends without calling done_.
    if (selection_) selection_->close();
}

// Handed on whatever the arguments are, interactive captures included; only start() opens a
// selection.
ToolResult X11RegionTool::run(const std::filesystem::path& tool, const std::vector<std::string>& args, const std::string& input) {
    return rest_.run(tool, args, input);
}

bool X11RegionTool::selecting() const { return selection_ && selection_->isVisible(); }

void X11RegionTool::start(const std::filesystem::path& tool, const std::vector<std::string>& args,
                          std::function<void(const ToolResult&)> done, const std::string& input) {
    if (!interactiveCapture(tool, args)) return rest_.start(tool, args, std::move(done), input);
    // Refusals are answered on a later turn of the event loop, as results are, so done never runs
    // inside start(). An empty done is allowed.
    const auto later = [done](ToolResult r) {
        if (done) QTimer::singleShot(0, qApp, [done, r] { done(r); });
    };
    ToolResult refused;
    if (selection_) {
        refused.startError = "a region is being selected already";
        return later(refused);
    }
    std::string error;
    const auto list = capture_.displays(error);
    std::optional<Picture> picture;
    Rect frame;
    if (list && !list->empty()) {
        // The first display listed is the one offered, and the picture is asked for at its frame's
        // rounded size.
        frame = list->front().frame;
        picture = capture_.capture(list->front().id, -1, std::llround(frame.width), std::llround(frame.height), error);
    }
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        // The text stands in when no error was given, as may happen with an empty list of
        // displays.
        refused.startError = error.empty() ? "no picture of the screen" : error;
        return later(refused);
    }
    // The frame counts from the seam's origin, the window from the root's: a frame at x = 0 with
    // the origin at 1920 opens at 1920. Without a rootOrigin_ the two are taken as equal.
    const Point origin = rootOrigin_ ? rootOrigin_() : Point{};
    const QRect geometry(int(std::lround(frame.x + origin.x)), int(std::lround(frame.y + origin.y)), int(std::lround(frame.width)),
                         int(std::lround(frame.height)));
    done_ = std::move(done);
    // args.back() exists, since interactiveCapture() wants at least two arguments.
    selection_ = std::make_unique<Selection>(std::move(*picture), args.back(), [this](ToolResult r) { finish(std::move(r)); });
    selection_->open(geometry);
}

void X11RegionTool::finish(ToolResult result) {
    // The window goes once its own event handler has returned; the answer comes on a later turn.
    selection_->close();
    // Releasing empties selection_ at once, so a new start() is accepted while the old window
    // still waits for deletion.
    selection_.release()->deleteLater();
    // The lambda holds copies and hangs on qApp, not on this object, so the answer still arrives
    // if the tool is destroyed first.
    if (auto done = std::exchange(done_, {})) QTimer::singleShot(0, qApp, [done, result] { done(result); });
}

} // namespace varnok::platform
