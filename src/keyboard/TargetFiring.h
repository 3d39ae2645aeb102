#pragma once
// The system's side of firing targets: the Dock, the system's application launcher and command-line
// tools. Firing itself is KeyTap's (fire, begin, end), in TargetFiring.cpp.

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace varnok {

// Reaches the Dock, the system's application launcher and command-line tools.
class SystemCorner {
public:
    explicit SystemCorner(const platform::Platform& platform) : platform_(platform) {}
    bool dockAvailable() const;
    void dock(const std::string& notification);
    void openApps();
    void open(const std::string& appPath);
    void run(const std::string& path, const std::vector<std::string>& args);

private:
    platform::Platform platform_;   // a bundle of pointers: copied, so a temporary bundle is fine
};

} // namespace varnok
