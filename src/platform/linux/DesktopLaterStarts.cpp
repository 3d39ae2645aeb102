/*
 * Decides whether this start becomes the running instance or gives its URLs to one that already
 * runs. A claim first tries to hand over through a socket in a private folder, and listens on that
 * socket only when no server is there. Once listening, it passes on what later starts send through
 * the callbacks.
 */
#include "platform/linux/DesktopLaterStarts.h"

#include <unistd.h>

namespace varnok::platform {

DesktopLaterStarts::DesktopLaterStarts(const Environment& env, SystemLog& log, LinkFilter filter)
    : env_(env), log_(log), filter_(std::move(filter)) {}

LaterStarts::Claim DesktopLaterStarts::claim(const std::vector<std::string>& urls) {
    const SingleInstance::Folder folder = SingleInstance::privateFolder(env_);
    if (!folder.error.empty()) {
        // Without the folder the program still starts as the first, but no later start can reach
        // it.
        log_.write("varnok: no private folder for the instance socket: " + folder.error);
        return first();
    }
    single_ = std::make_unique<SingleInstance>(folder.path / SingleInstance::socketName, filter_);
    // The start opened here spans both the handover attempt and the listening, and ends once the
    // socket listens.
    single_->beginStart();
    switch (single_->handOver(urls)) {
    case SingleInstance::HandOver::delivered: return Claim::handedOver;
    case SingleInstance::HandOver::failed:
        log_.write("varnok: another instance is running but does not answer; not starting a second one");
        return Claim::refused;
    case SingleInstance::HandOver::noServer:
        if (!single_->listen()) {
            log_.write("varnok: cannot listen for later starts: " + single_->error());
            // Running without the socket is preferred to not running at all.
            single_.reset();
            return first();
        }
        break;
    }
    single_->endStart();
    // What later starts ask is the running program's business: on the terminal only when asked for.
    const bool verbose = env_.get(verboseKey).has_value();
    // The handler is looked up at each call, so one set after the claim is used too.
    single_->onURLs = [this, verbose](const std::vector<std::string>& urls) {
        log_.note("varnok: a later start handed over " + std::to_string(urls.size()) + " URL(s)", verbose);
        if (onURLs) onURLs(urls);
    };
    single_->onReopen = [this, verbose] {
        log_.note("varnok: a later start asked to reopen", verbose);
        if (onReopen) onReopen();
    };
    return first();
}

// Each claim that ends as first passes here, so onFirst has run before the caller gets the result.
LaterStarts::Claim DesktopLaterStarts::first() {
    if (onFirst) onFirst();
    return Claim::first;
}

std::vector<std::int32_t> DesktopLaterStarts::otherInstances() const {
    const SingleInstance::Folder folder = SingleInstance::privateFolder(env_);
    if (!folder.error.empty()) return {};
    const auto pid = SingleInstance::holder(folder.path / SingleInstance::socketName);
    // The socket's holder may be this very process, which is not another instance.
    if (!pid || *pid == ::getpid()) return {};
    return {*pid};
}

} // namespace varnok::platform
