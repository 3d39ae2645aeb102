#include "app/views/main/WindowWiring.h"

#include "app/shell/Engines.h"
#include "app/views/main/WindowHub.h"
#include "app/views/snapshot/Snapshot.h"
#include "app/views/snapshot/SnapshotDefaults.h"
#include "platform/Platform.h"

namespace varnok::WindowWiring {

namespace {
// Only weak links: what the process keeps is what run() holds, so everything goes before the
// application object does.
struct Links {
    std::weak_ptr<WindowHub> hub;
};
} // namespace

AppProcess::Extensions extensions() {
    auto links = std::make_shared<Links>();
    AppProcess::Extensions e;
    e.preparePlatform = [](platform::Platform& p) -> std::shared_ptr<void> {
        if (!p.defaults || !Snapshot::isRequested(p.env)) return nullptr;
        auto defaults = std::make_shared<SnapshotDefaults>(*p.defaults);
        p.defaults = defaults.get();
        return defaults;
    };
    e.makeLinks = [links](Engines& engines, ShellLinks& shell) -> std::shared_ptr<void> {
        auto hub = std::make_shared<WindowHub>(engines, shell.modes);
        shell.windows = hub.get();
        shell.modes = hub.get();
        links->hub = hub;
        return hub;
    };
    e.attach = [links](AppDelegate& delegate) {
        if (auto hub = links->hub.lock()) hub->attach(delegate);
    };
    return e;
}

} // namespace varnok::WindowWiring
