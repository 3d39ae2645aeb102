#pragma once
// The link registration on the simulated desktop: counted, never written anywhere.

#include "platform/LinkTypes.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualLinkTypes final : public LinkTypes {
public:
    void registerHandler() override {
        ++registrations;
        if (failure) throw std::runtime_error(*failure);
    }
    std::vector<std::string> schemes() const override { return declared; }
    int registrations = 0;
    std::optional<std::string> failure;
    // What a registration makes this program the handler of.
    std::vector<std::string> declared{std::string(kOwnURLScheme)};
};

} // namespace varnok::platform
