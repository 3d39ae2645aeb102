#include "platform/linux/GlibFdWatch.h"

#include <glib.h>

namespace varnok::platform {

// g_source_new allocates it zeroed, with the GSource first.
struct GlibFdWatch::Source {
    GSource base;
    gpointer tag;
    std::function<void()>* readable;
};

namespace {

gboolean check(GSource* s) {
    auto* w = reinterpret_cast<GlibFdWatch::Source*>(s);
    return (g_source_query_unix_fd(s, w->tag) & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0;
}

gboolean dispatch(GSource* s, GSourceFunc, gpointer) {
    (*reinterpret_cast<GlibFdWatch::Source*>(s)->readable)();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs funcs{nullptr, check, dispatch, nullptr, nullptr, nullptr};

} // namespace

GlibFdWatch::GlibFdWatch(int fd, std::function<void()> readable) {
    source_ = reinterpret_cast<Source*>(g_source_new(&funcs, sizeof(Source)));
    source_->readable = new std::function<void()>(std::move(readable));
    source_->tag = g_source_add_unix_fd(&source_->base, fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    // Before the toolkit's own sources, and again inside a nested loop (a modal dialog), as the
    // toolkit's socket notifiers are.
    g_source_set_priority(&source_->base, G_PRIORITY_HIGH);
    g_source_set_can_recurse(&source_->base, TRUE);
    g_source_attach(&source_->base, g_main_context_default());
}

GlibFdWatch::~GlibFdWatch() {
    g_source_destroy(&source_->base);
    delete source_->readable;
    g_source_unref(&source_->base);
}

} // namespace varnok::platform
