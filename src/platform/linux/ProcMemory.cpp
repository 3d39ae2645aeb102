#include "platform/linux/ProcMemory.h"

#include "base/Sanitizers.h"

#include <charconv>
#include <cstddef>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>

#if defined(VARNOK_ASAN)
// The sanitizer runtime's own calls (g++ ships no header that declares them).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#endif

namespace varnok::platform {

namespace {

// The "kB" figure of the line that begins with key, e.g. "Swap:   12 kB".
std::optional<double> kilobytesOf(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.substr(0, key.size()) == key) {
            std::string_view rest = line.substr(key.size());
            const std::size_t digit = rest.find_first_of("0123456789");
            if (digit == std::string_view::npos) return std::nullopt;
            long long kb = 0;
            auto [p, ec] = std::from_chars(rest.data() + digit, rest.data() + rest.size(), kb);
            if (ec != std::errc()) return std::nullopt;
            return static_cast<double>(kb) / 1024.0;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<double> sumOf(std::string_view text, std::string_view a, std::string_view b) {
    const auto x = kilobytesOf(text, a);
    const auto y = kilobytesOf(text, b);
    if (!x || !y) return std::nullopt;
    return *x + *y;
}

std::string readProc(const char* path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::optional<double> footprintFromSmapsRollup(std::string_view text) {
    return sumOf(text, "Private_Dirty:", "Swap:");
}

std::optional<double> footprintFromStatus(std::string_view text) { return sumOf(text, "RssAnon:", "VmSwap:"); }

std::optional<double> peakFromStatus(std::string_view text) { return kilobytesOf(text, "VmHWM:"); }

double ProcMemory::footprintMB() {
#if defined(VARNOK_ASAN)
    // Under AddressSanitizer the resident figures are mostly its shadow and quarantine: what the
    // program holds is what its allocator has handed out.
    return inUseMB();
#else
    if (auto v = footprintFromSmapsRollup(readProc("/proc/self/smaps_rollup"))) return *v;
    return footprintFromStatus(readProc("/proc/self/status")).value_or(-1);
#endif
}

double ProcMemory::peakMB() { return peakFromStatus(readProc("/proc/self/status")).value_or(-1); }

double ProcMemory::inUseMB() {
#if defined(VARNOK_ASAN)
    // AddressSanitizer's allocator stands in for glibc's, which then counts nothing.
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1048576.0;
#else
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
#endif
}

void ProcMemory::releaseFree() {
#if defined(VARNOK_ASAN)
    __sanitizer_purge_allocator();
#else
    ::malloc_trim(0);
#endif
}

} // namespace varnok::platform
