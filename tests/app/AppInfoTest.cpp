/*
 * Checks the program's fixed facts and the small functions that work out its name, its URL scheme
 * and its web addresses. Bundle and host are virtual objects whose values each test sets, so the
 * results do not depend on the machine. The name and URL tests run through tables of cases, and a
 * failing row prints its description or its URL.
 */
#include "app/AppInfo.h"

#include "base/L10n.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualHostInfo.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using std::nullopt;

// These are literal copies, so a new version number has to be entered here too.
TEST(AppInfo, Constants) {
    EXPECT_EQ(AppInfo::version, "0.38.1");
    EXPECT_EQ(AppInfo::urlScheme, "varnok-app");
    EXPECT_EQ(AppInfo::otherScheme, "varnok");
    EXPECT_EQ(AppInfo::pathPlaceholder, "~/Documents/…");
}

// nullopt means that the bundle lacks the key, while an empty string is a value that is present;
// the last case below rests on that difference.
struct NameCase {
    const char* what;
    std::optional<std::string> displayName;
    std::optional<std::string> bundleName;
    std::string expected;
};

TEST(AppInfo, NameFromTheBundle) {
    const NameCase cases[] = {
        {"display name first", "ヴァルノク", "Varnok", "ヴァルノク"},
        {"bundle name without a display name", nullopt, "VarnokBeta", "VarnokBeta"},
        {"neither: the product name", nullopt, nullopt, "Varnok"},
        {"an empty display name still counts", "", "Varnok", ""},
    };
    for (const auto& c : cases) {
        platform::VirtualBundleInfo bundle;
        bundle.setDisplayName(c.displayName);
        bundle.setBundleName(c.bundleName);
        EXPECT_EQ(AppInfo::name(bundle), c.expected) << c.what;
    }
}

// The same bundle object is renamed between two calls, so a name kept from the first call would
// fail here. The table applies to the built-in name, inside the scope.
TEST(AppInfo, NameIsReadAtEachUseAndLocalisedAsLastResort) {
    platform::VirtualBundleInfo bundle;
    bundle.setBundleName(nullopt);
    Localization ja;
    ja.table = {{"Varnok", "ヴァルノク"}};
    {
        ScopedLocalization scope(ja);
        EXPECT_EQ(AppInfo::name(bundle), "ヴァルノク");
    }
    bundle.setBundleName("Renamed");
    EXPECT_EQ(AppInfo::name(bundle), "Renamed");
}

// An empty machine name is passed on as it is, with no substitute.
TEST(AppInfo, MachineName) {
    platform::VirtualHostInfo host;
    EXPECT_EQ(AppInfo::machineName(host), "Mac-Test");
    host.setMachineName("");
    EXPECT_EQ(AppInfo::machineName(host), "");
}

struct UrlCase {
    const char* url;
    bool own;
};

TEST(AppInfo, OnlyTheProgramsSchemeIsOwn) {
    const UrlCase cases[] = {
        {"varnok-app://run?name=A", true},
        {"VARNOK-APP://run?name=A", true},
        {"Varnok-App:run", true},
        {"varnok://run?name=A", false},
        {"varnok:varnok-app://run", false},
        {"VARNOK://anything", false},
        {"varnok-apps://run", false},
        {"https://varnok-app/run", false},
        {" varnok-app://run", false},
        {"varnok-app", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppInfo::isOwnURL(c.url), c.own) << c.url;
}

// A scheme starts with a letter and may go on with digits, "+", "." and "-". Without a colon, or
// with a bad character before it, the result is empty.
TEST(AppInfo, SchemeOf) {
    EXPECT_EQ(AppInfo::schemeOf("varnok-app://x"), "varnok-app");
    EXPECT_EQ(AppInfo::schemeOf("a+b.c-d:rest"), "a+b.c-d");
    EXPECT_EQ(AppInfo::schemeOf("1abc:rest"), "");
    EXPECT_EQ(AppInfo::schemeOf("ab c:rest"), "");
    EXPECT_EQ(AppInfo::schemeOf(":rest"), "");
    EXPECT_EQ(AppInfo::schemeOf("no scheme"), "");
}

TEST(AppInfo, WebAddressesShareTheSiteHost) {
    const std::string site = "https://" + std::string(AppInfo::siteHost());
    EXPECT_EQ(AppInfo::help(), StandardMenus::Help::web(site + "/apps/varnok/help/"));
    EXPECT_EQ(AppInfo::report(), StandardMenus::Report::web(site + "/contact/?type=bug"));
    EXPECT_EQ(AppInfo::website(), site + "/apps/varnok/");
    EXPECT_EQ(AppInfo::updateSource(), UpdatePrompt::Source::remote(site + "/apps/varnok/version.json"));
    EXPECT_FALSE(AppInfo::siteHost().empty());
}

} // namespace
} // namespace varnok
