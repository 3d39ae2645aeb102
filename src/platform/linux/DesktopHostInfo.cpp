/*
 * Answers questions about the machine and this process from system calls and from files under
 * /proc and /sys. The product name, boot time and kernel release are fetched by one method and
 * parsed by a static one that needs only a string. Nothing is cached, and a failed read gives an
 * empty or default value instead of an error.
 */
#include "platform/linux/DesktopHostInfo.h"

#include "base/Text.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace varnok::platform {

std::string DesktopHostInfo::machineName() const {
    // One byte of the zeroed buffer is held back, so even a cut-off name ends in a NUL.
    std::array<char, 256> buf{};
    if (::gethostname(buf.data(), buf.size() - 1) != 0) return {};
    return std::string(buf.data());
}

SystemVersion DesktopHostInfo::systemVersion() const {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return versionOfRelease(names.release);
}

SystemVersion DesktopHostInfo::versionOfRelease(const std::string& release) {
    int numbers[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int& n : numbers) {
        std::size_t digits = 0;
        long value = 0;
        // Nine digits at most: 999999999 still fits an int.
        while (at < release.size() && release[at] >= '0' && release[at] <= '9' && digits < 9) {
            value = value * 10 + (release[at] - '0');
            ++at;
            ++digits;
        }
        // Numbers not reached stay 0: "5.15-rc1" stops at the "-" and gives 5.15.0.
        if (digits == 0) break;
        n = static_cast<int>(value);
        if (at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

std::optional<std::string> DesktopHostInfo::model() const {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return modelOfProductName(text.str());
}

std::optional<std::string> DesktopHostInfo::modelOfProductName(const std::string& contents) {
    // Only the text before the first NUL counts, and a name of nothing but white space is treated
    // as none.
    std::string name = trimWhitespace(toUtf8(toUtf16(contents.substr(0, contents.find('\0')))));
    if (name.empty()) return std::nullopt;
    return name;
}

double DesktopHostInfo::bootTime() const {
    std::ifstream in("/proc/stat");
    if (!in) return 0;
    std::stringstream text;
    text << in.rdbuf();
    return bootTimeIn(text.str());
}

double DesktopHostInfo::bootTimeIn(const std::string& procStat) {
    std::istringstream lines(procStat);
    for (std::string line; std::getline(lines, line);) {
        // The first line that starts with "btime " decides; a value that is not a positive number
        // gives 0.
        if (line.rfind("btime ", 0) != 0) continue;
        try {
            std::size_t used = 0;
            const long long seconds = std::stoll(line.substr(6), &used);
            return seconds > 0 ? double(seconds) : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace varnok::platform

namespace varnok::platform {

std::optional<double> DesktopHostInfo::secondsSinceStart() const {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // The name in parentheses may hold spaces; the fields after it are plain. Start time is the 22nd.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skips the parenthesis and the space after it, so the next field read is the third.
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // Drops fields 3 to 21, which leaves the 22nd for the read below.
    for (int i = 3; i < 22 && rest >> field; ++i) {}
    unsigned long long ticks = 0;
    if (!(rest >> ticks)) return std::nullopt;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    // Both times count from boot, suspend included: 12345 ticks at 100 a second are 123.45 s, so
    // at 200 s of uptime the process is 76.55 s old.
    const double since = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
                         static_cast<double>(ticks) / static_cast<double>(perSecond);
    return since >= 0 ? std::optional<double>(since) : std::nullopt;
}

} // namespace varnok::platform
