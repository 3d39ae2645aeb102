#include "platform/linux/X11Launch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>
#include <unistd.h>

namespace varnok::platform {

namespace {

void keepPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<std::int32_t*>(data) = std::int32_t(pid); }

void keepLaunchedPid(GAppLaunchContext*, GAppInfo*, GVariant* platformData, gpointer data) {
    gint32 pid = 0;
    if (platformData && g_variant_lookup(platformData, "pid", "i", &pid)) *static_cast<std::int32_t*>(data) = pid;
}

// The entry's Exec line without its field codes (which only files and addresses fill), and the
// arguments after it, each quoted for GLib's own parsing.
std::string commandLine(GDesktopAppInfo* info, const std::vector<std::string>& arguments) {
    const char* exec = g_app_info_get_commandline(G_APP_INFO(info));
    std::string line;
    for (const char* p = exec ? exec : ""; *p; ++p) {
        if (*p != '%') {
            line += *p;
            continue;
        }
        if (p[1] == '%') line += '%';
        if (p[1]) ++p;
    }
    for (const std::string& a : arguments) {
        gchar* quoted = g_shell_quote(a.c_str());
        line += ' ';
        line += quoted;
        g_free(quoted);
    }
    return line;
}

// In the child, before the application runs: the folder it starts in. A desktop starts its
// applications in the user's home, or where the entry's Path says, never where the program was
// started from.
void startIn(gpointer folder) {
    if (::chdir(static_cast<const char*>(folder)) != 0) return;
}

std::string startFolder(GDesktopAppInfo* info) {
    gchar* path = g_desktop_app_info_get_string(info, "Path");
    std::string folder = path && *path ? path : g_get_home_dir();
    g_free(path);
    return folder;
}

} // namespace

Launched launchDesktopEntry(const std::filesystem::path& entry, const std::string& display,
                            const std::vector<std::string>& arguments) {
    Launched out;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    if (!info) {
        out.error = "no application in " + entry.filename().string();
        return out;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    if (!display.empty()) g_app_launch_context_setenv(context, "DISPLAY", display.c_str());
    GError* error = nullptr;
    gboolean ok = false;
    std::string folder = startFolder(info);
    if (arguments.empty()) {
        ok = g_desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_SEARCH_PATH, startIn, folder.data(),
                                                      keepPid, &out.pid, &error);
    } else {
        // GIO hands an entry files and addresses only: the entry's command with the arguments,
        // under the entry's own name, is started instead.
        const std::string line = commandLine(info, arguments);
        GAppInfo* withArguments = g_app_info_create_from_commandline(
            line.c_str(), g_app_info_get_name(G_APP_INFO(info)), G_APP_INFO_CREATE_NONE, &error);
        if (withArguments && G_IS_DESKTOP_APP_INFO(withArguments)) {
            ok = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(withArguments), nullptr, context,
                                                          G_SPAWN_SEARCH_PATH, startIn, folder.data(), keepPid, &out.pid,
                                                          &error);
            g_object_unref(withArguments);
        } else if (withArguments) {
            const gulong handler = g_signal_connect(context, "launched", G_CALLBACK(keepLaunchedPid), &out.pid);
            ok = g_app_info_launch(withArguments, nullptr, context, &error);
            g_signal_handler_disconnect(context, handler);
            g_object_unref(withArguments);
        }
    }
    if (!ok) out.error = error && error->message ? error->message : "the application did not start";
    if (error) g_error_free(error);
    g_object_unref(context);
    g_object_unref(info);
    return out;
}

} // namespace varnok::platform
