// Which addresses the help window keeps, which go to the browser, the help page among the
// resources, and the offline page.

#include "standard-menus/HelpLinkPolicy.h"

#include <gtest/gtest.h>

namespace varnok::StandardMenus {
namespace {

using V = NavigationDecision::Verdict;
using K = NavigationKind;

// The item app=1 goes after the existing query items and before the fragment. An app item that is
// already there wins whatever its value, so ?app=0 stays as it is.
TEST(HelpLinkPolicy, PreparedPagesCarryTheAppItem) {
    const struct {
        const char* url;
        const char* prepared;
    } cases[] = {
        {"https://example.com/apps/varnok/help/", "https://example.com/apps/varnok/help/?app=1"},
        {"https://example.com/help/?app=0", "https://example.com/help/?app=0"},
        {"https://example.com/help/?lang=ja#keys", "https://example.com/help/?lang=ja&app=1#keys"},
        {"https://exa mple.com:99999/", "https://exa mple.com:99999/"},   // does not parse: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(HelpLinkPolicy::prepared(c.url), c.prepared) << c.url;
}

// An address inside the home's folder is allowed. Outside it the kind of navigation decides: a web
// or mail link the user follows goes to the browser, while a redirect or other load is cancelled.
// On the way to the browser app=1 is taken out and the other items stay, so ?app=1&x=2 becomes
// ?x=2.
TEST(HelpLinkPolicy, DecidesEachNavigation) {
    const HelpLinkPolicy web("https://example.com/apps/varnok/help/?app=1");
    const HelpLinkPolicy file("file:///opt/varnok/share/help.html");
    const struct {
        // The rows refer to the two policies declared above, which outlive the table.
        const HelpLinkPolicy& policy;
        const char* url;
        K kind;
        // The address is filled in only for openInBrowser. The rows that allow or cancel expect it
        // to be empty.
        NavigationDecision decision;
    } cases[] = {
        {web, "https://example.com/apps/varnok/help/?app=1", K::other, {V::allow, ""}},
        {web, "https://example.com/apps/varnok/help/keys/?app=1", K::link, {V::allow, ""}},
        {web, "https://example.com/apps/varnok/help/../", K::link, {V::openInBrowser, "https://example.com/apps/varnok/help/../"}},
        {web, "https://example.com/apps/varnok/?app=1", K::link, {V::openInBrowser, "https://example.com/apps/varnok/"}},
        {web, "https://example.com/apps/varnok/?app=1&x=2", K::link, {V::openInBrowser, "https://example.com/apps/varnok/?x=2"}},
        {web, "https://other.example/apps/varnok/help/", K::link, {V::openInBrowser, "https://other.example/apps/varnok/help/"}},
        {web, "http://example.com/apps/varnok/help/?app=1", K::link, {V::openInBrowser, "http://example.com/apps/varnok/help/"}},
        {web, "https://other.example/apps/varnok/help/", K::redirect, {V::cancel, ""}},
        {web, "https://example.com/contact/", K::other, {V::cancel, ""}},
        {web, "https://example.com/apps/varnok/help/next", K::redirect, {V::allow, ""}},
        {web, "about:blank", K::other, {V::allow, ""}},
        {web, "", K::link, {V::cancel, ""}},
        {web, "standardmenus-open:open", K::link, {V::openInBrowser, "https://example.com/apps/varnok/help/"}},
        // What a help page cannot hand the desktop: a local file or a program's own scheme.
        {web, "file:///etc/passwd", K::link, {V::cancel, ""}},
        {web, "x-terminal:run", K::link, {V::cancel, ""}},
        {web, "mailto:help@example.com", K::link, {V::openInBrowser, "mailto:help@example.com"}},
        {file, "file:///opt/varnok/share/other.html", K::link, {V::allow, ""}},
        {file, "https://example.com/?app=1", K::link, {V::openInBrowser, "https://example.com/"}},
        {file, "https://example.com/", K::redirect, {V::cancel, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.policy.decide(c.url, c.kind), c.decision) << c.policy.home() << " → " << c.url;
}

TEST(HelpLinkPolicy, AHomeFileNamesItsFolder) {
    // The last part of the home's path is taken as a file name, which leaves /docs/ as the folder.
    // Its closing slash counts in the comparison, or /docsx/ would pass as well.
    const HelpLinkPolicy page("https://example.com/docs/index.html");
    EXPECT_TRUE(page.isInside("https://example.com/docs/keys.html"));
    EXPECT_TRUE(page.isInside("https://example.com/docs/index.html"));
    EXPECT_FALSE(page.isInside("https://example.com/index.html"));
    EXPECT_FALSE(page.isInside("https://example.com/docsx/index.html"));
}

TEST(HelpLinkPolicy, APathIsComparedAsItResolves) {
    const HelpLinkPolicy page("https://example.com/help/index.html?app=1");
    // The dots count in either spelling, plain or as %2e in upper or lower case, and a backslash
    // separates like a slash. A doubled slash counts as one: /help//../other becomes
    // /help/../other and then /other. Steps above the root stay at the root, so the last address
    // also ends at /other.
    for (const char* outside : {"https://example.com/help/%2e%2e/other", "https://example.com/help/%2E%2e/other",
                                "https://example.com/help/.%2e/other", "https://example.com/help/%2e./other",
                                "https://example.com/help//../other", "https://example.com/help/x/..//../other",
                                "https://example.com/help/..\\other", "https://example.com/help/%2e%2e",
                                "https://example.com/help/a/%2e%2e/%2e%2e/%2e%2e/other"})
        EXPECT_FALSE(page.isInside(outside)) << outside;
    // Going up is fine as long as the result stays in the folder: /help/a/b/../c.html is
    // /help/a/c.html. An encoded slash does not separate, so %2e%2e%2fother is one odd name inside
    // /help/ and not a step up.
    for (const char* inside : {"https://example.com/help/a/%2e%2e/b.html", "https://example.com/help/%2e/b.html",
                               "https://example.com/help//b.html", "https://example.com/help/a/b/../c.html",
                               "https://example.com:8443/help/b.html", "https://example.com/help/%2e%2e%2fother"})
        EXPECT_TRUE(page.isInside(inside)) << inside;
    // The path alone does not settle the verdict. Both addresses resolve to /other, yet the
    // redirect is cancelled and the link goes to the browser.
    EXPECT_EQ(page.decide("https://example.com/help/%2e%2e/other", NavigationKind::redirect).verdict,
              NavigationDecision::Verdict::cancel);
    EXPECT_EQ(page.decide("https://example.com/help//../other", NavigationKind::link).verdict,
              NavigationDecision::Verdict::openInBrowser);
}

// Reading covers the home's folder and the folders below it.
TEST(HelpLinkPolicy, AFileHomeReadsOnlyItsOwnFolder) {
    const HelpLinkPolicy file("file:///opt/varnok/share/help.html");
    EXPECT_TRUE(file.mayRead("file:///opt/varnok/share/help.html"));
    EXPECT_TRUE(file.mayRead("file:///opt/varnok/share/pictures/a.png"));
    EXPECT_FALSE(file.mayRead("file:///opt/varnok/other.html"));
    EXPECT_FALSE(file.mayRead("file:///opt/varnok/share/../secret.html"));
    // This lies outside either way. Undecoded it is a single name in /opt/varnok, and decoded it
    // becomes /opt/varnok/secret.html.
    EXPECT_FALSE(file.mayRead("file:///opt/varnok/share%2F..%2Fsecret.html"));
    // A home on the web gives no right to read local files, not even a file that another policy
    // would have as its home.
    EXPECT_FALSE(HelpLinkPolicy("https://example.com/").mayRead("file:///opt/varnok/share/help.html"));
}

TEST(HelpLinkPolicy, BundledNamesFindTheirPage) {
    const std::string nfc = "ヘルプ";                       // composed
    // This is the same word with its last letter split into a base letter and a combining mark.
    // The bytes differ from the composed form, so a plain string comparison would miss the page.
    const std::string nfd = "\xE3\x83\x98\xE3\x83\xAB\xE3\x83\x95\xE3\x82\x9A";   // ヘルフ + combining ゜
    const std::vector<std::string> composed{"index.html", nfc + ".html"};
    const std::vector<std::string> encoded{"index.html", "%E3%83%98%E3%83%AB%E3%83%97.html"};
    EXPECT_EQ(bundledPage(nfc, composed), nfc + ".html");
    EXPECT_EQ(bundledPage(nfd, composed), nfc + ".html");
    // The result is the name as it stands in the list, here still percent-encoded, and not the
    // name that was asked for. Callers can therefore use it to reach the entry.
    EXPECT_EQ(bundledPage(nfc, encoded), "%E3%83%98%E3%83%AB%E3%83%97.html");
    EXPECT_EQ(bundledPage("index", encoded), "index.html");
    // Having other pages in the list does not help: without a match there is no fallback to
    // index.html.
    EXPECT_EQ(bundledPage(nfc, {"index.html", "notes.txt"}), std::nullopt);
    EXPECT_EQ(missingPageLine(nfc), "StandardMenus: ヘルプ.html が Resources にありません");
}

TEST(HelpLinkPolicy, TheOfflinePageEscapesItsTexts) {
    // Each text contains something that HTML would interpret: a tag, an ampersand and quotation
    // marks. They must come out as entities.
    const std::string page = offlinePage(false, {"<b>見出し</b>", "A & B", "\"開く\""});
    EXPECT_NE(page.find("&lt;b&gt;見出し&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("A &amp; B"), std::string::npos);
    EXPECT_NE(page.find("&quot;開く&quot;"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // This is the address that decide() turns into opening the home page in the browser, so the
    // two spellings have to match.
    EXPECT_NE(page.find("href=\"standardmenus-open:open\""), std::string::npos);
    EXPECT_NE(page.find("lang=\"ja\""), std::string::npos);
    // Each look has its own colours.
    EXPECT_NE(page.find("#2c4a6b"), std::string::npos);
    // The first argument selects the look. With empty texts the page falls back to wording of its
    // own, which the next check finds.
    EXPECT_NE(offlinePage(true, {}).find("#9db8d3"), std::string::npos);
    EXPECT_NE(offlinePage(true, {}).find("ヘルプを読み込めませんでした"), std::string::npos);
}

} // namespace
} // namespace varnok::StandardMenus
