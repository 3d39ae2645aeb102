#pragma once
// The production core over the simulated desktop, in a fresh folder that goes with it. A benchmark
// sets the defaults it needs first and then starts the core; the desk outlives the core it made.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/BenchFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace varnok::bench {

struct ModelDesk {
    VirtualClock clock;
    std::filesystem::path root;
    platform::VirtualPlatform simulated{clock, root};
    std::unique_ptr<Core> core;

    explicit ModelDesk(const std::string& prefix) : root(freshFolder(prefix)) {}
    ModelDesk(const ModelDesk&) = delete;
    ModelDesk& operator=(const ModelDesk&) = delete;
    // The core before the folder: it may still write there as it stops.
    ~ModelDesk() {
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    Core& start(Core::Options options = {}) {
        core = std::make_unique<Core>(simulated.platform, std::move(options));
        return *core;
    }
};

} // namespace varnok::bench
