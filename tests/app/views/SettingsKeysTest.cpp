/*
 * Drives the keys page and the advanced page of the settings window through the controls a user
 * would touch. A test opens a tab, fetches its page, picks a choice by title and reads the outcome
 * from the model, the stored defaults or the control itself. Where a value has to be in the
 * defaults beforehand, it is set first, then make() and open() follow, so the page comes up with
 * it. The keyboard type table is checked on its own, without a window.
 */
#include "SettingsFixture.h"

#include "app/views/settings/SettingsAdvancedPage.h"
#include "app/views/settings/SettingsKeysPage.h"
#include "keyboard/KeyboardTables.h"
#include "look/ActionButton.h"
#include "look/ThemeLabel.h"
#include "app/AppInfo.h"

#include <clocale>

namespace varnok::testing {
namespace {

using SettingsKeysTest = SettingsFixture;

TEST_F(SettingsKeysTest, TheTapIntervalsAreLabelledInSeconds) {
    open(SettingsTab::keys);
    auto& k = page<SettingsKeysPage>(SettingsTab::keys);
    EXPECT_EQ(titles(*k.intervalChoice()), (std::vector<std::string>{"0.3 秒", "0.4 秒", "0.45 秒", "0.5 秒", "0.6 秒"}));
    EXPECT_EQ(chosen(*k.intervalChoice()), "0.45 秒");
}

TEST_F(SettingsKeysTest, TheLabelsIgnoreTheProcessLocale) {
    // setlocale returns a pointer that a later call may overwrite, so the name is copied before
    // the switch. Under the German locale, number formatting that follows LC_NUMERIC would give
    // 0,45 instead of 0.45.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(SettingsKeysPage::intervalLabel(0.45), "0.45 秒");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(SettingsKeysTest, ChoosingAnIntervalStoresItAtOnce) {
    open(SettingsTab::keys);
    auto& k = page<SettingsKeysPage>(SettingsTab::keys);
    choose(*k.intervalChoice(), "0.6 秒");
    EXPECT_EQ(model->tapInterval.get(), 0.6);
    EXPECT_EQ(services.defaults.doubleValue("tapInterval"), 0.6);
    EXPECT_EQ(chosen(*k.intervalChoice()), "0.6 秒");
}

TEST_F(SettingsKeysTest, AStoredIntervalOutsideTheChoicesSelectsNone) {
    // 0.35 lies between the offered 0.3 and 0.4. It is not moved to a neighbour: no entry is
    // selected, and chosen() gives an empty string.
    services.defaults.set("tapInterval", 0.35);
    make();
    open(SettingsTab::keys);
    EXPECT_EQ(chosen(*page<SettingsKeysPage>(SettingsTab::keys).intervalChoice()), "");
}

TEST_F(SettingsKeysTest, TheAutomaticKeyboardNamesTheDetectedTable) {
    // Type 41 counts as ISO in the family test below, yet its title says US, and so does the title
    // for -1. Of these cases 42 and 206 read as JIS.
    const std::pair<int, const char*> cases[] = {{40, "自動（今は US）"}, {41, "自動（今は US）"},
                                                 {42, "自動（今は JIS）"}, {206, "自動（今は JIS）"},
                                                 {-1, "自動（今は US）"}};
    open(SettingsTab::keys);
    auto& k = page<SettingsKeysPage>(SettingsTab::keys);
    for (const auto& [type, text] : cases) {
        services.keyboardLayout.setKeyboardType(type);
        // The same page serves each round, so refresh() has to replace the title left by the round
        // before.
        k.refresh();
        EXPECT_EQ(titles(*k.keyboardChoice()), (std::vector<std::string>{text, "JIS", "US"})) << type;
    }
    choose(*k.keyboardChoice(), "JIS");
    EXPECT_EQ(services.defaults.string("keyboardKind"), "jis");
    EXPECT_EQ(chosen(*k.keyboardChoice()), "JIS");
}

TEST(KeyboardLayoutTypes, FamiliesOfTheSystemKeyboardTypes) {
    const std::pair<int, PhysicalLayout> cases[] = {
        {40, PhysicalLayout::ansi}, {41, PhysicalLayout::iso}, {42, PhysicalLayout::jis},
        {202, PhysicalLayout::ansi}, {207, PhysicalLayout::jis}, {0, PhysicalLayout::unknown},
    };
    for (const auto& [type, layout] : cases) EXPECT_EQ(KeyboardLayout::layoutType(type), layout) << type;
}

// --- the advanced tab ---

TEST_F(SettingsKeysTest, RetentionDefaultsToThirtyDays) {
    // 14 is not an offered period. Unlike an unknown tap interval, which selects nothing, it shows
    // as 30日, the same as the trash period that this test leaves unset.
    services.defaults.set("runLogDays", 14);
    make();
    open(SettingsTab::advanced);
    auto& a = page<SettingsAdvancedPage>(SettingsTab::advanced);
    EXPECT_EQ(titles(*a.runLogChoice()), (std::vector<std::string>{"7日", "30日", "90日", "365日"}));
    EXPECT_EQ(titles(*a.trashChoice()), (std::vector<std::string>{"7日", "30日", "90日"}));
    EXPECT_EQ(chosen(*a.runLogChoice()), "30日");
    EXPECT_EQ(chosen(*a.trashChoice()), "30日");
    choose(*a.runLogChoice(), "7日");
    EXPECT_EQ(services.defaults.integer("runLogDays"), 7);
    choose(*a.trashChoice(), "90日");
    EXPECT_EQ(services.defaults.integer("trashDays"), 90);
    EXPECT_EQ(a.versionLabel()->text(), std::string(AppInfo::version));
}

TEST_F(SettingsKeysTest, TheRunLogFolderOpensOnlyOnceItExists) {
    open(SettingsTab::advanced);
    auto& a = page<SettingsAdvancedPage>(SettingsTab::advanced);
    // With no folder on disk the click opens nothing. The same button works after the folder is
    // created, without reopening the page.
    a.runLogButton()->click();
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
    std::filesystem::create_directories(store->runLogFolder());
    a.runLogButton()->click();
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(desktop.workspace.openedURLs[0].rfind("file://", 0), 0u);
}

} // namespace
} // namespace varnok::testing
