/*
 * Constructs the engines over one platform, wires the key tap to them, and can make some of them
 * the process-wide shared instances. The key tap works from construction on with empty hand-offs;
 * tapLinks builds a fresh set whenever the real hand-offs are known, and the caller assigns it.
 * Destruction takes back what installShared put in place.
 */
#include "app/Engines.h"

#include "app/KeyTapLinks.h"
#include "platform/AXWindows.h"
#include "platform/BundleInfo.h"
#include "platform/Workspace.h"

namespace varnok {

Engines::Engines(const platform::Platform& p)
    : platform(p),
      notifications(*p.scheduler),
      store(p),
      switches(p.defaults, p.env, &notifications),
      prefs(*p.defaults, switches, &notifications),
      caps(*p.systemTools, p.log, p.defaults),
      hotKeys(*p.hotKeys),
      steps(p),
      heading(steps),
      launcher(p),
      menus(*p.axWindows, *p.workspace, *p.scheduler, p.sound, p.log,
            p.workspace->ownBundleID.empty() ? std::string(platform::kOwnBundleID) : p.workspace->ownBundleID),
      keyTap(p),
      processes(*p.processes) {
    keyTap.links() = tapLinks({});
}

Engines::~Engines() {
    if (!installed_) return;
    // Each shared slot is cleared just when it still points at this object's member, so another
    // set of engines installed since then keeps its place.
    if (KeyTap::shared() == &keyTap) KeyTap::install(nullptr);
    if (&FeatureSwitch::shared() == &switches) FeatureSwitch::install(nullptr);
    if (&Prefs::shared() == &prefs) Prefs::install(nullptr);
    InstalledApps::use(nullptr);
}

void Engines::installShared() {
    KeyTap::install(&keyTap);
    FeatureSwitch::install(&switches);
    Prefs::install(&prefs);
    // Rules name applications through the platform's directory.
    InstalledApps::use(platform.apps);
    // Without this flag the destructor leaves the shared instances untouched.
    installed_ = true;
}

KeyTapLinks Engines::tapLinks(const handoff::Handoffs& handoffs) {
    KeyTapLinks links;
    links.handoffs = handoffs;
    useCapsMapping(links, caps);
    useFeatureSwitch(links, switches);
    useStepRunner(links, steps);
    useHeadingToggle(links, heading);
    useNotifications(links, notifications);
    return links;
}

} // namespace varnok
