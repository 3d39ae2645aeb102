#include "platform/BundleInfo.h"

#include <fstream>
#include <iterator>

namespace varnok::platform {

std::optional<std::string> BundleInfo::infoOnDisk() const {
    const auto folder = installFolder();
    if (!folder) return std::nullopt;
    std::ifstream in(*folder / "Info.json", std::ios::binary);
    if (!in) return std::nullopt;
    // Info.json is a few lines; one far longer is no Info.json of ours.
    std::string text(64 * 1024 + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > 64 * 1024) return std::nullopt;
    return text;
}

} // namespace varnok::platform
