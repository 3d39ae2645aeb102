/*
 * Checks how the command line is sorted into a check request with an optional path, a login marker
 * and a list of links. A table gives the arguments after the program name together with the
 * complete expected result, so a case also proves that the other fields stayed untouched. A
 * separate test covers the cap on the number of links.
 */
#include "app/shell/ProcessArgs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnok {
namespace {

struct ScanCase {
    const char* name;
    std::vector<std::string> args;
    bool check;
    std::optional<std::string> path;
    bool login;
    std::vector<std::string> urls;
};

class ProcessArgsScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ProcessArgsScanTest, Scans) {
    const ScanCase& c = GetParam();
    // The scan is given the program's own path as the first element, as in argv, so the table
    // leaves it out.
    std::vector<std::string> args{"/usr/bin/varnok"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessArgs got = ProcessArgs::scan(args);
    EXPECT_EQ(got.check, c.check);
    // The path is optional apart from the flag: a lone "--check" gives check = true with no path,
    // not an empty one.
    EXPECT_EQ(got.checkPath, c.path);
    EXPECT_EQ(got.loginItem, c.login);
    EXPECT_EQ(got.urls, c.urls);
}

// The prefix is 17 bytes long, so this link exceeds the byte limit by 17 and is dropped for its
// length alone; its characters are all acceptable.
const std::string kLong = "varnok-app://run/" + std::string(ProcessArgs::maxURLBytes, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessArgsScanTest,
    ::testing::Values(ScanCase{"nothing", {}, false, std::nullopt, false, {}},
                      ScanCase{"checkAlone", {"--check"}, true, std::nullopt, false, {}},
                      ScanCase{"checkPath", {"--check", "~/d.json"}, true, "~/d.json", false, {}},
                      // The first "--check" takes the next argument; later ones are never looked at.
                      ScanCase{"secondCheckIgnored", {"--check", "a.json", "--check"}, true, "a.json", false, {}},
                      ScanCase{"checkTakesAFlagAsItsPath", {"--check", "--check"}, true, "--check", false, {}},
                      // The login marker is nothing to the check.
                      ScanCase{"loginThenCheck", {"--login-item", "--check"}, true, std::nullopt, false, {}},
                      ScanCase{"loginMarker", {"--login-item"}, false, std::nullopt, true, {}},
                      ScanCase{"ownURLs", {"varnok-app://run/A", "VARNOK-APP://show/B"}, false, std::nullopt, false,
                               {"varnok-app://run/A", "VARNOK-APP://show/B"}},
                      ScanCase{"foreignAndBadDropped",
                               {"varnok://run/A", "https://x", "varnok-app://run/a b", "varnok-app://run/\x01",
                                "-platform", "offscreen", kLong},
                               false, std::nullopt, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessArgsTest, KeepsAtMostTheLimitOfURLs) {
    std::vector<std::string> args{"varnok"};
    // Five links more than the limit, all well formed and different, so neither a bad form nor a
    // duplicate can explain the shorter list.
    for (std::size_t i = 0; i < ProcessArgs::maxURLs + 5; ++i) args.push_back("varnok-app://run/" + std::to_string(i));
    EXPECT_EQ(ProcessArgs::scan(args).urls.size(), ProcessArgs::maxURLs);
}

} // namespace
} // namespace varnok
