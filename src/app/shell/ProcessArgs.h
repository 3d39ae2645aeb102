#pragma once
// The command line as the process entry reads it, before anything else exists: the draft check,
// the login-item marker, and the program's own URLs handed over by the desktop. Everything else is
// left to Qt or ignored.

#include "platform/LoginItem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct ProcessArgs {
    static constexpr std::string_view checkFlag = "--check";
    // Put in the autostart entry's command; tells a start at login from one by the user.
    static constexpr std::string_view loginItemFlag = platform::LoginItem::launchFlag;
    static constexpr std::string_view usage = "使い方: varnok --check <下書きの JSON>";
    static constexpr std::size_t maxURLBytes = 8 * 1024;
    static constexpr std::size_t maxURLs = 64;

    // "--check" was given; path is the argument after the first one, when there is one.
    bool check = false;
    std::optional<std::string> checkPath;
    bool loginItem = false;
    std::vector<std::string> urls;

    bool operator==(const ProcessArgs&) const = default;

    // args[0] is the program's own path.
    static ProcessArgs scan(const std::vector<std::string>& args);
    static ProcessArgs scan(int argc, const char* const* argv);

    // A URL the program takes from outside: its own scheme, at most maxURLBytes, no control
    // characters and no spaces. Anything else is dropped, never interpreted.
    static bool acceptURL(std::string_view url);
};

} // namespace varnok
