/*
 * Copies one monitor's rectangle of the root window into an RGBA picture. Opening keeps the
 * connection, the root with its depth, and two callbacks that are asked again on each call, so a
 * changed monitor layout is followed. A capture finds the monitor by id, moves its frame to root
 * coordinates, fetches the pixels under the lock and converts them after releasing it. Failures
 * come back as nullopt with the reason in the error string.
 */
#include "platform/linux/X11Screen.h"

#include "platform/linux/XcbCalls.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace varnok::platform {

struct X11ScreenCapture::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t depth = 0;
    // Both callbacks run on the capturing thread and outside the lock, so they must bear calls
    // from there.
    std::function<std::vector<Display>()> displays;
    std::function<Point()> rootOrigin;
    std::mutex lock;   // captures come from a queue of the caller's

    ~Impl() {
        if (c) xcb_disconnect(c);
    }
};

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::open(const std::string& display, std::function<std::vector<Display>()> displays,
                                                         std::function<Point()> rootOrigin) {
    auto d = std::make_unique<Impl>();
    xcb_screen_t* screen = nullptr;
    if (!(d->c = xcb::connect(display, &screen))) return nullptr;
    d->root = screen->root;
    d->depth = screen->root_depth;
    d->displays = std::move(displays);
    d->rootOrigin = std::move(rootOrigin);
    return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(std::move(d)));
}

X11ScreenCapture::X11ScreenCapture(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
X11ScreenCapture::~X11ScreenCapture() = default;

std::optional<std::vector<CaptureDisplay>> X11ScreenCapture::displays(std::string& error) {
    std::vector<CaptureDisplay> out;
    for (const Display& d : d_->displays()) out.push_back({d.id, d.frame});
    if (out.empty()) {
        error = "no monitor";
        return std::nullopt;
    }
    return out;
}

std::optional<Picture> X11ScreenCapture::capture(std::uint32_t display, std::int32_t /*excludedPid*/, std::int64_t width,
                                                 std::int64_t height, std::string& error) {
    std::optional<Rect> frame;
    for (const Display& d : d_->displays())
        if (d.id == display) frame = d.frame;
    if (!frame) {
        error = "no monitor " + std::to_string(display);
        return std::nullopt;
    }
    // The loop below steps four bytes a pixel, so other depths are turned away before anything is
    // asked of the server.
    if (d_->depth != 24 && d_->depth != 32) {
        error = "the screen's depth " + std::to_string(d_->depth) + " is not read";
        return std::nullopt;
    }
    const Point origin = d_->rootOrigin();
    // With the seam's origin at 1920 on the root, a monitor at -1920 is read from x 0.
    const auto x = std::int16_t(std::lround(frame->x + origin.x)), y = std::int16_t(std::lround(frame->y + origin.y));
    const auto w = std::uint16_t(std::lround(frame->width)), h = std::uint16_t(std::lround(frame->height));
    xcb_get_image_reply_t* image = nullptr;
    {
        std::lock_guard g(d_->lock);
        xcb_generic_error_t* e = nullptr;
        image = xcb_get_image_reply(d_->c, xcb_get_image(d_->c, XCB_IMAGE_FORMAT_Z_PIXMAP, d_->root, x, y, w, h, ~0u), &e);
        if (e) {
            error = "GetImage failed (" + std::to_string(int(e->error_code)) + ")";
            std::free(e);
        }
    }
    if (!image) {
        // A lost connection gives neither image nor error; a server error's code, set above, is
        // kept.
        if (error.empty()) error = "GetImage failed";
        return std::nullopt;
    }
    const std::uint8_t* bgrx = xcb_get_image_data(image);
    const auto length = std::size_t(xcb_get_image_data_length(image));
    // Every read in the loop stays below w * h * 4, so this check bounds them all.
    if (length < std::size_t(w) * h * 4) {
        std::free(image);
        error = "GetImage gave too few pixels";
        return std::nullopt;
    }
    Picture p;
    // Zero or less asks for the monitor's own size.
    p.width = width > 0 ? width : w;
    p.height = height > 0 ? height : h;
    p.rgba.resize(std::size_t(p.width * p.height * 4));
    for (std::int64_t row = 0; row < p.height; ++row) {
        // Rounds down, so the source row stays below h: 1080 rows into 540 takes row 1078 for the
        // last, 539.
        const std::int64_t sy = row * h / p.height;
        for (std::int64_t col = 0; col < p.width; ++col) {
            const std::uint8_t* s = bgrx + (std::size_t(sy) * w + std::size_t(col * w / p.width)) * 4;
            std::uint8_t* t = &p.rgba[std::size_t(row * p.width + col) * 4];
            // The source is blue first; its fourth byte is ignored and the picture made opaque.
            t[0] = s[2];
            t[1] = s[1];
            t[2] = s[0];
            t[3] = 255;
        }
    }
    // The pixels read above lie inside the reply, so it is freed only now.
    std::free(image);
    return p;
}

} // namespace varnok::platform
