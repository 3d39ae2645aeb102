#pragma once
// A login item in memory: it keeps the status it was set to (or the answer a test gives), records
// the requests, and fails with the given text when a test sets one.

#include "platform/LoginItem.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualLoginItem final : public LoginItem {
public:
    Status status() const override { return now; }
    void setEnabled(bool on) override {
        requests.push_back(on);
        if (failure) throw std::runtime_error(*failure);
        now = answer.value_or(on ? Status::enabled : Status::notRegistered);
    }
    void openSystemSettings() override { ++settingsOpened; }

    Status now = Status::notRegistered;
    // What the next change leaves behind; none keeps the requested state.
    std::optional<Status> answer;
    std::optional<std::string> failure;
    std::vector<bool> requests;
    int settingsOpened = 0;
};

} // namespace varnok::platform
