#include "platform/desktop/DesktopHostInfo.h"

#include <unistd.h>

#include <array>

namespace varnok::platform {

std::string DesktopHostInfo::machineName() const {
    std::array<char, 256> buf{};
    if (::gethostname(buf.data(), buf.size() - 1) != 0) return {};
    return std::string(buf.data());
}

} // namespace varnok::platform
