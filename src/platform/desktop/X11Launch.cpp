/*
 * Starts the application of a desktop entry through GIO, on a given X display, and returns its
 * process id or an error text in one Launched value.
 */
#include "platform/desktop/X11Launch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace varnok::platform {

namespace {

// GIO calls this with the pid of the process it started; data is the address of out.pid, passed in
// the launch call below.
void keepPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<std::int32_t*>(data) = std::int32_t(pid); }

} // namespace

Launched launchDesktopEntry(const std::filesystem::path& entry, const std::string& display) {
    Launched out;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    if (!info) {
        out.error = "no application in " + entry.filename().string();
        return out;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    // Set on the launch context, so this process keeps its own DISPLAY; an empty display changes
    // nothing.
    if (!display.empty()) g_app_launch_context_setenv(context, "DISPLAY", display.c_str());
    GError* error = nullptr;
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_SEARCH_PATH, nullptr,
                                                                   nullptr, keepPid, &out.pid, &error);
    if (!ok) out.error = error && error->message ? error->message : "the application did not start";
    if (error) g_error_free(error);
    g_object_unref(context);
    g_object_unref(info);
    return out;
}

} // namespace varnok::platform
