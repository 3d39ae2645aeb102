// The bug report's text and the three channels that carry it, on the simulated desktop.

#include "standard-menus/BugReport.h"
#include "standard-menus/views/MainMenu.h"
#include "standard-menus/views/StandardWindows.h"
#include "support/OffscreenApplication.h"
#include "support/SimulatedDesktop.h"

#include "base/Url.h"

#include <gtest/gtest.h>

namespace varnok::StandardMenus {
namespace {

// The system name and the machine word from the host become the labels of the second and third
// line. A version is written with its three numbers even when they are zero, so 14 gives 14.0.0,
// and an unknown model becomes a question mark.
TEST(BugReport, EnvironmentTextNamesAppSystemAndModel) {
    const struct {
        HostDescription host;
        const char* text;
    } cases[] = {
        {{"macOS", 14, 0, 0, "Mac", "Mac14,2"}, "アプリ: Varnok 0.38.1\nmacOS: 14.0.0\nMac: Mac14,2"},
        {{"macOS", 13, 6, 3, "Mac", std::nullopt}, "アプリ: Varnok 0.38.1\nmacOS: 13.6.3\nMac: ?"},
        {{"Linux", 6, 1, 0, "PC", "ThinkPad X1"}, "アプリ: Varnok 0.38.1\nLinux: 6.1.0\nPC: ThinkPad X1"},
    };
    for (const auto& c : cases) EXPECT_EQ(environmentText("Varnok", "0.38.1", c.host), c.text);
}

TEST(BugReport, TheReportLeavesTwoEmptyLinesForTheUser) {
    // Of the three line breaks in a row, the first ends the label's line and the other two are the
    // empty lines.
    EXPECT_EQ(reportText("E"), "起きたこと・手順:\n\n\nお使いの環境:\nE\n");
}

TEST(BugReport, TheFormKeepsItsItemsAndAppendsTheBody) {
    // The text holds what a query would misread if left bare: a line break, a plus, an ampersand,
    // an equals sign, spaces and characters outside ASCII.
    const std::string text = "起きたこと:\n1+1 & 2=3";
    const auto url = Url::parse(webReportURL("https://example.com/contact/?type=bug", text));
    ASSERT_TRUE(url);
    ASSERT_TRUE(url->query);
    ASSERT_EQ(url->query->size(), 2u);
    EXPECT_EQ((*url->query)[0], (QueryItem{"type", "bug"}));
    EXPECT_EQ((*url->query)[1].decodedName(), "body");
    EXPECT_EQ((*url->query)[1].decodedValue(), text);
    // Decoding back to the same text does not prove that everything was escaped, so the raw value
    // is searched as well. A bare plus, for instance, is read as a space by many form decoders.
    const std::string raw = *(*url->query)[1].value;
    EXPECT_EQ(raw.find_first_of("\n+&= "), std::string::npos) << raw;
    EXPECT_EQ(raw.find("起"), std::string::npos);

    // A body item already in the address is neither replaced nor merged. The new one is appended,
    // so the old one stays first.
    const auto twice = Url::parse(webReportURL("https://example.com/contact/?body=old", "new"));
    ASSERT_EQ(twice->query->size(), 2u);
    EXPECT_EQ((*twice->query)[0].decodedValue(), "old");
    EXPECT_EQ((*twice->query)[1].decodedValue(), "new");
    // An address that does not parse comes back unchanged, without the report, instead of being
    // repaired.
    EXPECT_EQ(webReportURL("ht tp://bad", "x"), "ht tp://bad");
}

TEST(BugReport, AMailHasSubjectThenBody) {
    const auto text = mailReportURL("support@example.com", "Varnokの不具合の報告", "a\nb");
    ASSERT_TRUE(text);
    const auto url = Url::parse(*text);
    EXPECT_EQ(url->scheme, "mailto");
    EXPECT_EQ(url->decodedPath(), "support@example.com");
    ASSERT_EQ(url->query->size(), 2u);
    EXPECT_EQ((*url->query)[0].decodedName(), "subject");
    EXPECT_EQ((*url->query)[0].decodedValue(), "Varnokの不具合の報告");
    EXPECT_EQ((*url->query)[1].decodedName(), "body");
    // What would add headers of its own stays inside the address.
    EXPECT_EQ(Url::parse(*mailReportURL("a?cc=b@example.com", "s", "t"))->query->size(), 2u);
    // A bad address yields no URL at all, rather than one with the offending part removed. The
    // last one holds a line break, which could otherwise begin a header line of its own.
    for (const char* bad : {"", "no-address", "a b@example.com", "a@example.com\nBcc: c@example.com"})
        EXPECT_EQ(mailReportURL(bad, "s", "t"), std::nullopt) << bad;
}

// Fixes the host, the program name and the version, so that the whole report text can be
// predicted. The simulated desktop is a base class and therefore exists before windows, whose
// initialiser takes its services from platform.
class Reports : public ::testing::Test, public varnok::testing::SimulatedDesktop {
protected:
    Reports() {
        varnok::testing::ensureApplication();
        services.host.version = {14, 0, 0};
        services.host.modelName = std::nullopt;
        config.appName = "Varnok";
        config.version = "0.38.1";
    }
    StandardWindows windows{StandardWindows::Services::of(platform)};
    Config config;
};

TEST_F(Reports, TheSimulatedHostDescribesAMac) {
    EXPECT_EQ(windows.environmentText(config), "アプリ: Varnok 0.38.1\nmacOS: 14.0.0\nMac: ?");
}

TEST_F(Reports, TheFormOpensInTheWorkspace) {
    windows.report(Report::web("https://example.com/contact/?type=bug"), config);
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 1u);
    const auto url = Url::parse(desktop.workspace.openedURLs[0]);
    EXPECT_EQ(url->queryValue("type"), "bug");
    // The form must carry exactly the text that reportText builds from the window's own
    // environment text, after decoding.
    EXPECT_EQ(url->queryValue("body"), reportText(windows.environmentText(config)));
}

TEST_F(Reports, AMailOpensOnlyForAnAddress) {
    // Without an @ there is no mail URL, so nothing is opened. The count of one after the second
    // report therefore belongs to the valid address alone.
    windows.report(Report::mail("nobody"), config);
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
    windows.report(Report::mail("support@example.com"), config);
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 1u);
    EXPECT_EQ(Url::parse(desktop.workspace.openedURLs[0])->queryValue("subject"), "Varnokの不具合の報告");
}

TEST_F(Reports, TheCopyLeavesOnlyTheReportAndSaysSo) {
    platform.clipboard->setString("before");
    // The clipboard holds a picture before the copy, so a copy that merely added its text would
    // show up below as a second item or a second type.
    platform.clipboard->writeItems({platform::PasteboardItem{{{platform::PasteboardType::png, "png"}}}});
    windows.report(Report::copy("フォームに貼り付けてください。"), config);
    const auto items = platform.clipboard->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].types.size(), 1u);
    EXPECT_EQ(platform.clipboard->string(), reportText(windows.environmentText(config)));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].title, "お使いの環境をコピーしました");
    // The first line is the text given to Report::copy, and the second is added by the report
    // itself.
    EXPECT_EQ(dialogs.alerts[0].text, "フォームに貼り付けてください。\n貼り付けたあと、起きたことと手順を書き足してください。");
    EXPECT_EQ(dialogs.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
}

TEST_F(Reports, TheHelpMenuListsItsFourItemsAndTheirHandlersAct) {
    const Config program = mainMenuConfig("Varnok", {}, {});
    const MenuSpec menu = helpMenu(program, windows.handlers());
    std::vector<std::string> titles;
    // Separators are written as a dash, so that the comparison also fixes where they stand between
    // the titles.
    for (const MenuItemSpec& item : menu.items) titles.push_back(item.kind == MenuItemSpec::Kind::separator ? "-" : item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Varnokヘルプ", "-", "改定履歴", "-", "不具合を報告", "Varnokのウェブサイト"}));
    // Running the item calls its handler without showing a menu. The opened URLs add up over the
    // test, hence one here and two after the website item.
    menu.find("不具合を報告")->run();
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 1u);
    EXPECT_EQ(Url::parse(desktop.workspace.openedURLs[0])->queryValue("type"), "bug");
    menu.find("Varnokのウェブサイト")->run();
    ASSERT_EQ(desktop.workspace.openedURLs.size(), 2u);
    EXPECT_EQ(desktop.workspace.openedURLs[1], *program.website);
}

} // namespace
} // namespace varnok::StandardMenus
