#pragma once
// The Linux instances of the system-facing basics, filling their fields of a Platform.

#include "platform/Platform.h"
#include "platform/linux/DesktopAppDirectory.h"
#include "platform/linux/DesktopBundleInfo.h"
#include "platform/qt/DesktopEnvironment.h"
#include "platform/linux/DesktopFileInfo.h"
#include "platform/linux/DesktopFileSystem.h"
#include "platform/linux/DesktopHostInfo.h"
#include "platform/qt/DesktopSystemLog.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualKeyboardLayout.h"

#include <memory>

namespace varnok::platform {

class DesktopServices {
public:
    // env, when given, replaces the process environment for finding the folders (tests).
    explicit DesktopServices(const Environment* env = nullptr);
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    void fill(Platform& platform);
    Platform platform();

    const XdgFolders& folders() const { return folders_; }
    // Where the defaults domains live: <config>/varnok/defaults.
    fs::path defaultsFolder() const { return folders_.configHome / "varnok" / "defaults"; }

    DesktopEnvironment env;
    DesktopSystemLog log;
    DesktopHostInfo host;
    DesktopBundleInfo bundle;
    DesktopAppDirectory apps;
    DesktopFileInfo fileInfo;
    // Linux offers no layout data in the form the key names need; the U.S. table stands in.
    VirtualKeyboardLayout keyboardLayout;

private:
    XdgFolders folders_;

public:
    DesktopFileSystem files;
    DesktopUserDefaults defaults;
};

} // namespace varnok::platform
