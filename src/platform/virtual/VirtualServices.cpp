/*
 * Hands its own services to fillBasicServices, to complete either the caller's Platform or a new
 * one returned by value.
 */
#include "platform/virtual/VirtualServices.h"

namespace varnok::platform {

VirtualServices::VirtualServices(const std::filesystem::path& root) : files(root), root_(root) {}

void VirtualServices::fill(Platform& p) {
    fillBasicServices(p, *this);
}

Platform VirtualServices::platform() {
    Platform p;
    fill(p);
    return p;
}

} // namespace varnok::platform
