#pragma once
// Permissions that a test switches; every request is counted so that prompts can be checked.

#include "platform/Permissions.h"

#include <map>
#include <vector>

namespace varnok::platform {

class VirtualPermissions final : public Permissions {
public:
    VirtualPermissions() {
        granted_[Permission::accessibility] = true;
        granted_[Permission::screenRecording] = true;
        granted_[Permission::automation] = true;
        granted_[Permission::inputMonitoring] = true;
    }
    bool granted(Permission permission) const override {
        auto it = granted_.find(permission);
        return it != granted_.end() && it->second;
    }
    void request(Permission permission) override { requests.push_back(permission); }

    void set(Permission permission, bool on) { granted_[permission] = on; }
    std::vector<Permission> requests;

private:
    std::map<Permission, bool> granted_;
};

} // namespace varnok::platform
