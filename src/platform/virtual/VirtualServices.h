#pragma once
// The virtual instances of the system-facing basics (defaults, files, log, environment, host,
// bundle, keyboard layout, installed applications), rooted in one folder, with their test setters
// reachable by type. Other virtual services join by filling their own fields of the Platform.

#include "platform/Platform.h"
#include "platform/virtual/VirtualAppDirectory.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualFileInfo.h"
#include "platform/virtual/VirtualFileSystem.h"
#include "platform/virtual/VirtualHostInfo.h"
#include "platform/virtual/VirtualKeyboardLayout.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <filesystem>

namespace varnok::platform {

class VirtualServices {
public:
    // root: a folder of the caller's (a test's temporary folder); the user's folders live below it.
    explicit VirtualServices(const std::filesystem::path& root);
    VirtualServices(const VirtualServices&) = delete;
    VirtualServices& operator=(const VirtualServices&) = delete;

    // Sets the fields of these services and leaves the others as they are.
    void fill(Platform& platform);
    // A bundle holding only these services.
    Platform platform();

    const std::filesystem::path& root() const { return root_; }
    VirtualBundleInfo bundle;
    VirtualUserDefaults defaults{bundle};
    VirtualFileSystem files;
    VirtualSystemLog log;
    VirtualEnvironment env;
    VirtualHostInfo host;
    VirtualKeyboardLayout keyboardLayout;
    VirtualAppDirectory apps;
    VirtualFileInfo fileInfo{apps};

private:
    std::filesystem::path root_;
};

} // namespace varnok::platform
