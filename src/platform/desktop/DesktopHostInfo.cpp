/*
 * Reads the machine's name and the time it was started from the system; a failed look-up gives an
 * empty name or 0, not an exception.
 */
#include "platform/desktop/DesktopHostInfo.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

namespace varnok::platform {

std::string DesktopHostInfo::machineName() const {
    std::array<char, 256> buf{};
    // The last byte is held back and stays zero, so the text is terminated even when the name
    // fills the rest.
    if (::gethostname(buf.data(), buf.size() - 1) != 0) return {};
    return std::string(buf.data());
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
        // "btime 1700000000" gives 1700000000.0; the number starts after six characters.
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
