#pragma once
// Pictures on a Linux desktop: whatever image format Qt reads, written in the shared PNG form.

#include "platform/virtual/VirtualImages.h"

namespace varnok::platform {

class DesktopImages final : public VirtualImages {
public:
    std::optional<Picture> decode(std::string_view bytes) const override;
};

} // namespace varnok::platform
