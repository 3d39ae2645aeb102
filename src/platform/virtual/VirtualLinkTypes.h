#pragma once
// The link registration on the simulated desktop: counted, never written anywhere.

#include "platform/LinkTypes.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace varnok::platform {

class VirtualLinkTypes final : public LinkTypes {
public:
    void registerHandler() override {
        ++registrations;
        if (failure) throw std::runtime_error(*failure);
    }
    int registrations = 0;
    std::optional<std::string> failure;
};

} // namespace varnok::platform
