#pragma once
// The whole simulated Platform in one object: the basic services rooted in one folder, the simulated
// desktop, the status bar, the dialogs and the process host, all on one scheduler (a VirtualClock in
// tests). Tests, the scenario runner and the self-test build on it.

#include "platform/Platform.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/virtual/VirtualAppearance.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualDialogs.h"
#include "platform/virtual/VirtualFileWatch.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualLaterStarts.h"
#include "platform/virtual/VirtualLinkTypes.h"
#include "platform/virtual/VirtualLoginItem.h"
#include "platform/virtual/VirtualOverlayWindows.h"
#include "platform/virtual/VirtualProcessMemory.h"
#include "platform/virtual/VirtualServices.h"
#include "platform/virtual/VirtualStatusBar.h"
#include "platform/virtual/VirtualWake.h"

#include <filesystem>
#include <string>

namespace varnok::platform {

class VirtualPlatform {
public:
    // root: a private folder of the caller's; the user's folders live below it.
    VirtualPlatform(Scheduler& scheduler, const std::filesystem::path& root,
                    std::string ownBundleID = std::string(kOwnBundleID));
    VirtualPlatform(const VirtualPlatform&) = delete;
    VirtualPlatform& operator=(const VirtualPlatform&) = delete;

    VirtualServices services;
    VirtualDesktop desktop;
    VirtualStatusBar statusBar;
    VirtualDialogs dialogs;
    VirtualLoginItem loginItem;
    VirtualLaterStarts laterStarts;
    VirtualLinkTypes linkTypes;
    VirtualWake wake;
    VirtualFileWatch fileWatch;
    VirtualHttp http;
    VirtualProcessMemory memory;
    VirtualAppearance appearance;
    VirtualOverlayWindows overlays;
    // Real children, whose ends arrive on the scheduler.
    PosixProcesses processes;

    // Every field set, pointing at the members above.
    Platform platform;
};

} // namespace varnok::platform
