#pragma once
// What the test window shows: every result as it arrives, the step counter, the round, the case
// under way and whether the run has ended.

#include "base/Published.h"
#include "base/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok {

class SelfTestState {
public:
    struct Item {
        Uuid id;
        bool ok = false;
        std::string title;
        std::optional<std::string> detail;
        // False for a check this desktop cannot make: shown, counted neither way.
        bool applies = true;
        bool operator==(const Item&) const = default;
    };

    // The steps of one round, for the progress figures.
    static constexpr int total = 251;

    // Appended to, never rebuilt: a view adds one row per new item.
    Published<std::vector<Item>> items{{}};
    Published<int> step{0};
    Published<int> round{1};
    Published<std::optional<std::string>> current{std::nullopt};
    Published<bool> finished{false};

    // Set once by the runner before anything is shown.
    int rounds = 1;
    bool filtered = false;

    void add(bool ok, std::string title, std::optional<std::string> detail = std::nullopt);
    void addNotApplicable(std::string title);

    int passed() const;
    int failed() const;
    int totalSteps() const { return total * rounds; }
    int stepInRound() const { return *step - (*round - 1) * total; }
};

} // namespace varnok
