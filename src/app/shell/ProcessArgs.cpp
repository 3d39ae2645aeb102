/*
 * Sorts the raw command line into the few things the process entry acts on. The check flag is
 * looked for first and ends the scan; otherwise the login marker and acceptable URLs are collected
 * in order.
 */
#include "app/shell/ProcessArgs.h"

#include "app/AppInfo.h"

namespace varnok {

bool ProcessArgs::acceptURL(std::string_view url) {
    if (url.empty() || url.size() > maxURLBytes) return false;
    // Unsigned, so that bytes of 0x80 and above do not turn negative and fall under the 0x20
    // limit.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return AppInfo::isOwnURL(url);
}

ProcessArgs ProcessArgs::scan(const std::vector<std::string>& args) {
    ProcessArgs out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == checkFlag) {
            out.check = true;
            if (i + 1 < args.size()) out.checkPath = args[i + 1];
            // Whatever follows belongs to the check.
            return out;
        }
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == loginItemFlag) {
            out.loginItem = true;
        } else if (acceptURL(a) && out.urls.size() < maxURLs) {
            out.urls.push_back(a);
        }
    }
    return out;
}

ProcessArgs ProcessArgs::scan(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return scan(args);
}

} // namespace varnok
