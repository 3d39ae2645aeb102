/*
 * Turns doubles and geometry into text, makes private temporary folders, measures resident memory
 * and waits on a scheduler. The geometry texts build on shortest, which writes the fewest digits
 * that read back to the same double: number adds ".0" to whole values, while frameText leaves them
 * bare. No state is shared, and failures come back as values: no folder, or -1 for the memory.
 */
#include "present/SelfTest.h"

#include "base/Uuid.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own call (g++ ships no header that declares it).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace varnok::SelfTest {

namespace {
std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "nan";
    return std::string(buf, end);
}
} // namespace

// 3 becomes "3.0", while 100000 is shortest as "1e+05" and stays so. Without the finite test,
// infinity would become "inf.0".
std::string number(double v) {
    std::string s = shortest(v);
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string point(platform::Point p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }

std::string rect(const platform::Rect& r) {
    return "(" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " + number(r.height) + ")";
}

std::string frameText(const platform::Rect& r) {
    return "{{" + shortest(r.x) + ", " + shortest(r.y) + "}, {" + shortest(r.width) + ", " + shortest(r.height) + "}}";
}

std::string boolText(bool b) { return b ? "true" : "false"; }

// The pattern must consume exactly one double; text past 63 characters is cut off.
std::string format(const char* pattern, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

std::string format(const char* pattern, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

std::optional<std::filesystem::path> makePrivateFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::filesystem::path folder = base / (prefix + Uuid::random().string());
        // mkdir fails on a name that exists, whoever made it.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        // Only a taken name is worth another try with a new one; other errors end the attempts at
        // once.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

double footprintMB() {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in its quarantine to catch late uses; it is not ours.
    __sanitizer_purge_allocator();
#endif
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(in >> size >> resident)) return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return -1;
    // The second field of statm counts resident pages: 256 pages of 4096 bytes give 1.0.
    return static_cast<double>(resident) * static_cast<double>(page) / 1048576.0;
}

// Cancellation ends the wait early but returns normally, so a caller that must tell the two apart
// checks its token.
Task<void> wait(Scheduler& scheduler, double seconds, CancelToken cancel) {
    try {
        co_await sleep(scheduler, seconds, cancel);
    } catch (const Cancelled&) {
    }
}

} // namespace varnok::SelfTest
