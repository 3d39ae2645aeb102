#pragma once
// Dialogs that answer from a queue a test fills: each shown dialog is kept, in order, and takes the
// next queued answer (the first button when none is queued).

#include "platform/Dialogs.h"

#include <deque>

namespace varnok::platform {

class VirtualDialogs final : public Dialogs {
public:
    int alert(const Alert& alert) override {
        alerts.push_back(alert);
        if (buttonAnswers.empty()) return 0;
        const int answer = buttonAnswers.front();
        buttonAnswers.pop_front();
        return answer;
    }
    std::optional<std::vector<std::filesystem::path>> open(const OpenPanel& panel) override {
        panels.push_back(panel);
        if (openAnswers.empty()) return std::nullopt;
        auto answer = std::move(openAnswers.front());
        openAnswers.pop_front();
        return answer;
    }

    std::optional<std::filesystem::path> save(const SavePanel& panel) override {
        savePanels.push_back(panel);
        if (saveAnswers.empty()) return std::nullopt;
        auto answer = std::move(saveAnswers.front());
        saveAnswers.pop_front();
        return answer;
    }

    std::vector<Alert> alerts;
    std::vector<OpenPanel> panels;
    std::deque<int> buttonAnswers;
    std::deque<std::optional<std::vector<std::filesystem::path>>> openAnswers;
    std::vector<SavePanel> savePanels;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
};

} // namespace varnok::platform
