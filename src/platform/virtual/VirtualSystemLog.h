#pragma once
// Keeps every line for tests to read: what would reach the terminal, and apart from it what only
// the system log would keep.

#include "platform/SystemLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualSystemLog final : public SystemLog {
public:
    void write(std::string_view line) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    void journal(std::string_view line) override {
        std::lock_guard lock(mutex_);
        journalLines_.emplace_back(line);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> journalLines() const {
        std::lock_guard lock(mutex_);
        return journalLines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        journalLines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<std::string> journalLines_;
};

} // namespace varnok::platform
