/*
 * Drives the timer, the drawing tools and the whiteboard with posted key and mouse events and
 * saves their pictures as PNG files, once in the light look and once in the dark. run() applies
 * settings, posts strokes through Run, waits for the tools to react, then renders their widgets
 * and canvases. Each picture shows what the steps before it left on the screen, so the order of
 * the steps is part of the result. The whiteboard store points to a temporary file meanwhile and
 * is put back at the end. fileNames() repeats the names run() writes, so change both together.
 */
#include "present/views/PresentShots.h"

#include "base/Files.h"
#include "platform/KeyCodes.h"
#include "checks/SelfTest.h"
#include "present/views/DrawPanel.h"
#include "present/views/DrawToolbarView.h"
#include "present/views/PresentActions.h"
#include "present/views/TimerView.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <system_error>

namespace varnok::PresentShots {

namespace {

using platform::Point;

// The helpers share the event poster, the clock and the target folder. key() and drag() are
// coroutines that use this object after each wait, so it must outlive them; run() keeps it in its
// own frame and awaits each call.
struct Run {
    Services s;
    Scheduler& clock;
    std::filesystem::path folder;

    // All events leave through here, so each one carries the marker. The event is taken by value,
    // and the caller's copy stays unmarked.
    void post(platform::Event e) {
        e.sourceUserData = s.marker;
        s.post->post(e, platform::PostLocation::hid);
    }

    // A press and a release, each followed by 0.05 s, then 0.2 s for the tool to take the key in:
    // 0.3 s in all.
    Task<void> key(std::int64_t code) {
        for (auto type : {platform::EventType::keyDown, platform::EventType::keyUp}) {
            platform::Event e;
            e.type = type;
            e.keyCode = code;
            post(e);
            co_await SelfTest::wait(clock, 0.05);
        }
        co_await SelfTest::wait(clock, 0.2);
    }

    Task<void> drag(std::vector<Point> points) {
        // front() and back() below need at least one point. A single point gives a press and a
        // release with no drag between.
        if (points.empty()) co_return;
        auto mouse = [&](platform::EventType t, Point at) {
            platform::Event e;
            e.type = t;
            e.location = at;
            post(e);
        };
        mouse(platform::EventType::mouseMoved, points.front());
        co_await SelfTest::wait(clock, 0.08);
        mouse(platform::EventType::leftMouseDown, points.front());
        co_await SelfTest::wait(clock, 0.05);
        for (std::size_t i = 1; i < points.size(); ++i) {
            mouse(platform::EventType::leftMouseDragged, points[i]);
            co_await SelfTest::wait(clock, 0.016);
        }
        mouse(platform::EventType::leftMouseUp, points.back());
        co_await SelfTest::wait(clock, 0.25);
    }

    // Thirteen points, both ends included: from x 0 to 120 they lie 10 apart.
    static std::vector<Point> line(Point a, Point b) {
        std::vector<Point> out;
        for (int k = 0; k <= 12; ++k) out.push_back({a.x + (b.x - a.x) * k / 12, a.y + (b.y - a.y) * k / 12});
        return out;
    }

    void write(const QImage& image, const std::string& name) {
        // A missing window or canvas gives a null image and so no file, and the run goes on with
        // the next picture.
        if (image.isNull()) return;
        image.save(QString::fromStdString((folder / name).string()), "PNG");
    }

    // The window as it draws itself.
    static QImage view(QWidget* w, double scale) {
        if (!w) return {};
        // The image is sized in pixels and the ratio lets render() work in points: a widget of 200
        // × 50 at scale 2 fills 400 × 100. The fill comes first because a new QImage holds
        // undefined pixels.
        QImage out(static_cast<int>(w->width() * scale), static_cast<int>(w->height() * scale),
                   QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(scale);
        out.fill(Qt::transparent);
        w->render(&out);
        return out;
    }

    // The drawing panel's canvas renderer on its ground colour.
    static QImage layer(DrawSession* session, const QColor& ground) {
        if (!session || session->canvases().empty()) return {};
        const QImage drawn = session->canvases().front()->image();
        // Takes the drawn image's pixel size and its ratio, so the strokes land on the ground one
        // to one, without resampling.
        QImage out(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(drawn.devicePixelRatio());
        out.fill(ground);
        QPainter p(&out);
        p.drawImage(QPointF(0, 0), drawn);
        return out;
    }
};

double scaleOf(const platform::Screens* screens) {
    if (screens) {
        const auto d = screens->displays();
        if (!d.empty() && d.front().scale > 0) return d.front().scale;
    }
    // Used when there is no screen service, no display, or a scale that is not positive.
    return 2;
}

} // namespace

std::vector<std::string> fileNames() {
    std::vector<std::string> out;
    for (const char* a : {"light", "dark"})
        for (const std::string& n : {std::string("timer-"), std::string("timer-finished-"), std::string("draw-"),
                                     std::string("toolbar-"), std::string("whiteboard-white-"),
                                     std::string("toolbar-board-left-"), std::string("whiteboard-black-"),
                                     std::string("toolbar-board-right-")})
            out.push_back(n + a + ".png");
    return out;
}

Task<void> run(std::filesystem::path folder, Services s) {
    PresentActions& tools = *s.tools;
    PresentDraw& draw = tools.draw();
    const DrawServices& ds = draw.services();
    Run r{s, *ds.scheduler, folder};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto temp = SelfTest::makePrivateFolder("varnok-shots-");
    WhiteboardStore* boards = ds.boards;
    const auto previousOverride = boards ? boards->overrideURL : std::nullopt;
    // Set before any board opens, since the passes below draw on boards and clear them.
    if (boards) boards->overrideURL = temp ? *temp / "whiteboard.json" : std::filesystem::path();
    const Point pointer = s.post->pointerLocation();
    platform::Rect primary{0, 0, 1440, 900};
    if (ds.screens) {
        const auto d = ds.screens->displays();
        if (!d.empty()) primary = d.front().frame;
    }
    // All strokes are placed relative to the centre; with the fallback display of 1440 × 900 that
    // is 720, 450.
    const Point c = primary.center();
    const double scale = scaleOf(ds.screens);

    for (const bool dark : {false, true}) {
        const std::string a = dark ? "dark" : "light";
        if (s.setDark) s.setDark(dark);
        // Fresh defaults for each look, so the toolbar position and board pattern left by the
        // whiteboard passes do not carry over into the dark pictures.
        PresentSettings settings;
        settings.timer.sound = false;
        tools.applySettings(settings);

        tools.timer().start(600.0, false);
        co_await SelfTest::wait(r.clock, 1.2);
        r.write(Run::view(tools.timer().panel(), scale), "timer-" + a + ".png");
        tools.timer().stop();
        tools.timer().start(1.0, false);
        // Longer than the timer's one second, so the picture shows it after its end.
        co_await SelfTest::wait(r.clock, 2);
        r.write(Run::view(tools.timer().panel(), scale), "timer-finished-" + a + ".png");
        tools.timer().stop();
        co_await SelfTest::wait(r.clock, 0.3);

        draw.begin();
        co_await SelfTest::wait(r.clock, 0.5);
        std::vector<Point> wave;
        // 25 points, 10 apart, from 300 to 60 left of the centre, swinging 30 up and down.
        for (int i = 0; i <= 24; ++i) wave.push_back({c.x - 300 + 10 * i, c.y - 120 + 30 * std::sin(i / 3.0)});
        co_await r.drag(wave);
        co_await r.key(KeyCode::digit2);
        co_await r.key(KeyCode::r);
        co_await r.drag(Run::line({c.x - 280, c.y - 20}, {c.x - 80, c.y + 100}));
        co_await r.key(KeyCode::digit3);
        co_await r.key(KeyCode::a);
        co_await r.drag(Run::line({c.x - 40, c.y + 120}, {c.x + 160, c.y - 20}));
        co_await r.key(KeyCode::digit4);
        co_await r.key(KeyCode::o);
        co_await r.drag(Run::line({c.x + 180, c.y - 60}, {c.x + 340, c.y + 80}));
        co_await r.key(KeyCode::digit2);
        co_await r.key(KeyCode::h);
        co_await r.drag(Run::line({c.x - 320, c.y - 60}, {c.x + 20, c.y - 60}));
        // Both pictures are taken before draw.end(), while the overlay is still open.
        r.write(Run::layer(draw.overlay(), QColor::fromRgbF(0.55f, 0.55f, 0.55f)), "draw-" + a + ".png");
        r.write(Run::view(draw.overlay() ? draw.overlay()->toolbar() : nullptr, scale), "toolbar-" + a + ".png");
        draw.end();
        co_await SelfTest::wait(r.clock, 0.4);

        // The board and side words only name the files, so they and the ground must agree with the
        // settings in the same entry.
        struct Pass { ToolbarPosition position; bool dark; BoardPattern pattern; const char* board; const char* side; QColor ground; };
        const Pass passes[] = {{ToolbarPosition::left, false, BoardPattern::grid, "white", "left", Qt::white},
                               {ToolbarPosition::right, true, BoardPattern::lines, "black", "right", Qt::black}};
        for (const Pass& pass : passes) {
            settings.draw.toolbarPosition = pass.position;
            settings.whiteboard.dark = pass.dark;
            settings.whiteboard.pattern = pass.pattern;
            // Applied before the board is opened, so it comes up with this pass's side, ground and
            // pattern.
            tools.applySettings(settings);
            draw.toggleWhiteboard();
            co_await SelfTest::wait(r.clock, 0.5);
            draw.clearAll();
            co_await r.key(KeyCode::p);
            const std::int64_t digits[] = {KeyCode::digit1, KeyCode::digit2, KeyCode::digit3, KeyCode::digit4,
                                           KeyCode::digit5};
            for (int i = 0; i < 5; ++i) {
                co_await r.key(digits[i]);
                // Five slanting strokes, 70 apart: they start at 160 above the centre and end with
                // one starting at 120 below it.
                co_await r.drag(Run::line({c.x - 250, c.y - 160 + 70 * i}, {c.x + 250, c.y - 140 + 70 * i}));
            }
            r.write(Run::layer(draw.board(), pass.ground), std::string("whiteboard-") + pass.board + "-" + a + ".png");
            r.write(Run::view(draw.board() ? draw.board()->toolbar() : nullptr, scale),
                    std::string("toolbar-board-") + pass.side + "-" + a + ".png");
            draw.clearAll();
            draw.toggleWhiteboard();
            co_await SelfTest::wait(r.clock, 0.4);
        }
    }

    // The boards are closed while the temporary file is still in force; only then is the store put
    // back and the folder removed.
    draw.closeAll();
    if (boards) boards->overrideURL = previousOverride;
    if (temp) std::filesystem::remove_all(*temp, ec);
    platform::Event back;
    back.type = platform::EventType::mouseMoved;
    back.location = pointer;
    r.post(back);
    try {
        // Written last, so its presence means the run got to its end. A failure to write it is
        // swallowed, and the file is then simply absent.
        writeFileAtomically(folder / "done.txt", "done");
    } catch (const std::exception&) {
    }
}

} // namespace varnok::PresentShots
