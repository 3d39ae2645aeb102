#pragma once
// Alerts and open panels as Qt's modal message boxes and file dialogs, over the active window.

#include "platform/Dialogs.h"

namespace varnok::platform {

class DesktopDialogs final : public Dialogs {
public:
    int alert(const Alert& alert) override;
    std::optional<std::vector<std::filesystem::path>> open(const OpenPanel& panel) override;
};

} // namespace varnok::platform
