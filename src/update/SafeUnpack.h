#pragma once
// Unpacking a ZIP archive into a fresh folder with nothing of it reaching outside: absolute paths,
// "..", links, devices and FIFOs are refused, and no owner or setuid, setgid or sticky bit is kept.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace varnok::UpdatePrompt {

struct UnpackLimits {
    std::size_t maxEntries = 100'000;
    std::uint64_t maxBytes = std::uint64_t{2} << 30;
};

// Unpacks archive into folder (created, must not exist yet). None on success, else why not, naming
// the entry; what was unpacked before the refusal stays for the caller to remove.
std::optional<std::string> unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                     const UnpackLimits& limits = {});

// Whether an entry's name stays inside the folder: relative, no "..", no empty name.
bool isSafeEntryName(const std::string& name);

} // namespace varnok::UpdatePrompt
