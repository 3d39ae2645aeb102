#include "platform/virtual/VirtualServices.h"

namespace varnok::platform {

VirtualServices::VirtualServices(const std::filesystem::path& root) : files(root), root_(root) {}

void VirtualServices::fill(Platform& p) {
    p.defaults = &defaults;
    p.files = &files;
    p.log = &log;
    p.env = &env;
    p.host = &host;
    p.bundle = &bundle;
    p.keyboardLayout = &keyboardLayout;
    p.apps = &apps;
}

Platform VirtualServices::platform() {
    Platform p;
    fill(p);
    return p;
}

} // namespace varnok::platform
