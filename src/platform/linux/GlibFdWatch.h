#pragma once
// A descriptor read straight from the GLib main loop the toolkit runs on, without the toolkit's
// socket notifier and event delivery between (a source of our own on the default context). Its
// own unit: GLib's headers and the toolkit's keyword macros do not mix.

#include <functional>
#include <memory>

namespace varnok::platform {

class GlibFdWatch {
public:
    // readable runs on the main thread whenever fd can be read. The caller makes sure the default
    // GLib context is the one the main loop runs.
    GlibFdWatch(int fd, std::function<void()> readable);
    ~GlibFdWatch();
    GlibFdWatch(const GlibFdWatch&) = delete;
    GlibFdWatch& operator=(const GlibFdWatch&) = delete;

    struct Source;

private:
    Source* source_ = nullptr;
};

} // namespace varnok::platform
