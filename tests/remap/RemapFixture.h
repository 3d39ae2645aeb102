#pragma once
// Key names, application names and palette or macro names that the rule texts look up, fixed for a
// test, and put back afterwards.

#include "base/L10n.h"
#include "platform/AppDirectory.h"
#include "platform/KeyboardLayout.h"
#include "remap/RemapRule.h"
#include "remap/RemapTarget.h"
#include "settings/KeyCombo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace varnok::remaptest {

// A US layout for the few letters the tests name.
class LetterLayout : public platform::KeyboardLayout {
public:
    std::optional<std::string> translate(std::uint16_t code) override {
        static const std::map<std::uint16_t, std::string> letters{{0, "a"}, {11, "b"}, {38, "j"}, {40, "k"}};
        auto it = letters.find(code);
        if (it == letters.end()) return std::nullopt;
        return it->second;
    }
    int keyboardType() override { return 40; }
};

class FakeApps : public platform::AppDirectory {
public:
    std::map<std::string, std::string, std::less<>> installed;   // bundle id → display name
    std::optional<std::filesystem::path> applicationPath(std::string_view id) const override {
        auto it = installed.find(id);
        if (it == installed.end()) return std::nullopt;
        return std::filesystem::path("/Applications") / (it->second + ".app");
    }
    std::optional<std::string> displayName(std::string_view id) const override {
        auto it = installed.find(id);
        if (it == installed.end()) return std::nullopt;
        return it->second;
    }
};

class RemapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KeyName::setLayout(&layout);
        KeyName::resetCacheForTesting();
        InstalledApps::use(&apps);
    }
    void TearDown() override {
        InstalledApps::use(nullptr);
        TargetNames::install({});
        KeyName::setLayout(nullptr);
        KeyName::resetCacheForTesting();
    }

    LetterLayout layout;
    FakeApps apps;
};

// A localisation of a few translated texts, to see that a text goes through L.
inline Localization translated(StringsTable table) {
    Localization l;
    l.shipped = {"en"};
    l.table = std::move(table);
    return l;
}

inline RemapTarget keyTarget(std::uint32_t code, std::uint32_t modifiers = 0) {
    auto t = RemapTarget::make(RemapTargetKind::key);
    t.key = KeyCombo{code, modifiers};
    return t;
}

inline RemapTarget modsTarget(std::uint32_t mods) {
    auto t = RemapTarget::make(RemapTargetKind::modifiers);
    t.mods = mods;
    return t;
}

// A rule on a key with the side modifiers it needs; by default a press that sends key 53.
inline RemapRule rule(std::uint32_t from, std::uint64_t mods, RemapTrigger trigger = RemapTrigger::press,
                      RemapTarget target = keyTarget(53)) {
    return RemapRule::make(true, from, mods, trigger, std::move(target));
}

} // namespace varnok::remaptest
