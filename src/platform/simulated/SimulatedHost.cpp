/*
 * Builds a simulated desktop in a private temporary folder, then attaches the key filter and
 * window mirror, which are created last because they work on that desktop.
 */
#include "platform/simulated/SimulatedHost.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace varnok::platform {

SimulatedRoot::SimulatedRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-simulated-XXXXXX").string();
    // mkdtemp fills in the X's inside the buffer itself, so path_ is taken from pattern only after
    // the call succeeds.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no private folder for the simulated desktop");
    path_ = pattern;
}

SimulatedRoot::~SimulatedRoot() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

SimulatedHost::SimulatedHost(Options options)
    : simulated_(scheduler_, root_.path()), tray_(std::move(options.trayIcon)) {
    // The run's own switches (a snapshot, the self-test, the language) reach it as on a desktop.
    for (auto& [name, value] : simulated_.processes.ownEnvironment()) simulated_.services.env.set(name, std::move(value));
    keyFilter_ = std::make_unique<OwnKeyFilter>([this](Event& e) { return simulated_.desktop.ownWindowEvent(e); },
                                                simulated_.desktop.keyboardType);
    keyFilter_->install();
    mirror_ = std::make_unique<OwnWindowMirror>(simulated_.desktop.ownWindows);
}

} // namespace varnok::platform
