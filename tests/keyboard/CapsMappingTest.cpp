/*
 * Tests how CapsMapping makes Caps Lock arrive as F18 by way of hidutil, run against simulated
 * tools, log and defaults. The fixture's cases switch the mapping on and off, then look at the
 * texts sent to the tool, the mapping list left behind, or the log. A record in the defaults
 * passes from one CapsMapping to the next and tells the program's own leftover from a mapping made
 * elsewhere. One further case presses keys on a simulated desktop, and the last reads and writes
 * the mapping text directly.
 */
#include "keyboard/CapsMapping.h"

#include "DesktopFixture.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualSystemTools.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::HidKeyMapping;

// The text for kOurs, compared as a string: field order, spacing and the case of the hex digits
// all count.
constexpr const char* kOnText =
    "{\"UserKeyMapping\":[{\"HIDKeyboardModifierMappingSrc\":0x700000039,\"HIDKeyboardModifierMappingDst\":0x70000006D}]}";
constexpr HidKeyMapping kOurs{0x700000039, 0x70000006D};
constexpr HidKeyMapping kTheirs{0x700000064, 0x700000035};   // § to Escape, set by another tool

class CapsMappingTest : public ::testing::Test {
protected:
    // Each object made here shares the same tools, log and defaults, so a second one plays a later
    // start of the program.
    CapsMapping make() { return CapsMapping(tools, &log, &defaults); }

    // The texts given to `hidutil property --set`, in order.
    std::vector<std::string> setTexts() const {
        std::vector<std::string> out;
        for (const auto& call : tools.invocations) {
            EXPECT_EQ(call.tool, "/usr/bin/hidutil");
            // Other calls, such as reading the current list, are left out, so the result counts
            // writes only.
            if (call.args.size() == 3 && call.args[1] == "--set") out.push_back(call.args[2]);
        }
        return out;
    }

    // The order matters: members are built as declared, and clock and bundle are handed to the
    // constructors of tools and defaults.
    VirtualClock clock;
    platform::VirtualSystemTools tools{clock};
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
};

TEST_F(CapsMappingTest, AppliesOnceUnlessForced) {
    CapsMapping caps = make();
    caps.set(true, false);
    caps.set(true, false);
    EXPECT_EQ(setTexts(), std::vector<std::string>{kOnText});
    EXPECT_TRUE(caps.applied);
    EXPECT_EQ(tools.userKeyMapping, std::vector<HidKeyMapping>{kOurs});

    // Forcing sends the text again although it is applied, yet the list must hold the pair once,
    // not twice.
    caps.set(true, true);
    EXPECT_EQ(setTexts(), (std::vector<std::string>{kOnText, kOnText}));
    EXPECT_EQ(tools.userKeyMapping, std::vector<HidKeyMapping>{kOurs});

    caps.set(false, false);
    EXPECT_FALSE(caps.applied);
    EXPECT_EQ(setTexts().back(), "{\"UserKeyMapping\":[]}");
}

TEST_F(CapsMappingTest, UndoingNothingRunsNothing) {
    CapsMapping caps = make();
    caps.set(false, false);
    // Even when forced, an undo with nothing applied or recorded does not so much as read the
    // list.
    caps.set(false, true);
    EXPECT_TRUE(tools.invocations.empty());
}

TEST_F(CapsMappingTest, OtherMappingsAreLeftAlone) {
    tools.userKeyMapping = std::vector<HidKeyMapping>{kTheirs};
    CapsMapping caps = make();
    caps.set(true, false);
    // Setting the property replaces the whole list, so the other tool's entry has to be sent along
    // with ours or it would be lost.
    EXPECT_EQ(tools.userKeyMapping, (std::vector<HidKeyMapping>{kTheirs, kOurs}));
    caps.set(false, false);
    EXPECT_EQ(tools.userKeyMapping, std::vector<HidKeyMapping>{kTheirs});
}

TEST_F(CapsMappingTest, RecordedLeftoverIsRemovedAtStart) {
    {
        CapsMapping earlier = make();
        earlier.set(true, false);
    }   // the earlier run ended without undoing
    // A foreign entry in front of the leftover shows that the undo picks out its own pair and does
    // not clear the list.
    tools.userKeyMapping->insert(tools.userKeyMapping->begin(), kTheirs);
    CapsMapping caps = make();
    // The new object has applied nothing itself, so only the record in the defaults can make the
    // next call remove the pair.
    EXPECT_FALSE(caps.applied);
    caps.set(false, false);
    EXPECT_EQ(tools.userKeyMapping, std::vector<HidKeyMapping>{kTheirs});
    // The record goes with the mapping; if it stayed, a later start could claim an equal pair set
    // by someone else.
    EXPECT_FALSE(defaults.has(CapsMapping::recordKey));
}

TEST_F(CapsMappingTest, UnrecordedMappingIsNeverTouched) {
    // The same pair as ours, but with no record of it: switching on finds it in place and writes
    // nothing, and switching off must leave it.
    tools.userKeyMapping = std::vector<HidKeyMapping>{kOurs};
    CapsMapping caps = make();
    caps.set(false, false);
    caps.set(true, false);
    EXPECT_TRUE(caps.applied);
    caps.set(false, false);
    EXPECT_TRUE(setTexts().empty());
    EXPECT_EQ(tools.userKeyMapping, std::vector<HidKeyMapping>{kOurs});
}

TEST_F(CapsMappingTest, ToolThatCannotStartIsLogged) {
    tools.setHandler("/usr/bin/hidutil", {});
    CapsMapping caps = make();
    caps.set(true, false);
    EXPECT_FALSE(caps.applied);
    ASSERT_FALSE(log.lines().empty());
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(log.lines().front().rfind("Varnok: hidutil を実行できませんでした: ", 0), 0u);
}

TEST_F(CapsMappingTest, FailedApplyIsTriedAgain) {
    bool refuse = true;
    tools.setHandler("/usr/bin/hidutil", [&](const std::vector<std::string>& args, const std::string&) {
        platform::ToolResult r;
        r.started = true;
        // Only writes fail while refuse is true; reads succeed and report that no mapping is set.
        r.exitStatus = (args[1] == "--set" && refuse) ? 1 : 0;
        r.output = "(null)";
        return r;
    });
    CapsMapping caps = make();
    caps.set(true, false);
    EXPECT_FALSE(caps.applied);
    refuse = false;
    // Not forced, so this sends again only because the failed attempt was not remembered as
    // applied.
    caps.set(true, false);
    EXPECT_TRUE(caps.applied);
    EXPECT_EQ(setTexts(), (std::vector<std::string>{kOnText, kOnText}));
    EXPECT_EQ(defaults.boolValue(CapsMapping::recordKey), true);
}

TEST_F(CapsMappingTest, UnreadableMappingIsNotOverwritten) {
    tools.setHandler("/usr/bin/hidutil", [](const std::vector<std::string>&, const std::string&) {
        platform::ToolResult r;
        r.started = true;
        r.exitStatus = 0;
        // The tool succeeds but lists an entry that is no key pair. Writing now would replace a
        // list that could not be read.
        r.output = "(\n    {\n        SomethingElse = 3;\n    }\n)\n";
        return r;
    });
    CapsMapping caps = make();
    caps.set(true, false);
    EXPECT_FALSE(caps.applied);
    EXPECT_TRUE(setTexts().empty());
}

class CapsMappingDesktopTest : public testing::DesktopFixture {};

TEST_F(CapsMappingDesktopTest, CapsLockArrivesAsF18WhileApplied) {
    platform::VirtualApp& editor = desktop.addEditor();
    CapsMapping caps(desktop.tools, &services.log, &services.defaults);
    auto keyDowns = [&] {
        std::vector<std::int64_t> codes;
        for (const auto& r : editor.input)
            if (r.event.type == platform::EventType::keyDown) codes.push_back(r.event.keyCode);
        // Emptied so that the next call returns only the keys pressed since this one.
        editor.input.clear();
        return codes;
    };
    caps.set(true, false);
    // 57 is the key code of Caps Lock, and 79, expected below, that of F18.
    desktop.press(57);
    desktop.release(57);
    EXPECT_EQ(keyDowns(), std::vector<std::int64_t>{79});
    caps.set(false, false);
    desktop.press(57);
    desktop.release(57);
    EXPECT_TRUE(keyDowns().empty());   // Caps Lock itself only changes flags
}

TEST(CapsMappingTextTest, ReadsEveryListingForm) {
    struct Case {
        const char* name;
        const char* output;
        // nullopt means the text could not be read; an empty list means it was read and holds no
        // mapping.
        std::optional<std::vector<KeyMapping>> expected;
    };
    // The listing gives decimal numbers: 30064771129 is 0x700000039 and 30064771181 is
    // 0x70000006D. It also names the destination first, so fields must be told apart by name, not
    // by place.
    const Case cases[] = {
        {"never set", "(null)\n", std::vector<KeyMapping>{}},
        {"emptied", "(\n)\n", std::vector<KeyMapping>{}},
        {"listing",
         "(\n        {\n        HIDKeyboardModifierMappingDst = 30064771181;\n        HIDKeyboardModifierMappingSrc = "
         "30064771129;\n    }\n)\n",
         std::vector<KeyMapping>{{0x700000039, 0x70000006D}}},
        {"property text", kOnText, std::vector<KeyMapping>{{0x700000039, 0x70000006D}}},
        {"empty property text", "{\"UserKeyMapping\":[]}", std::vector<KeyMapping>{}},
        {"empty property text, spaced", "{ \"UserKeyMapping\" : [ ]\n}", std::vector<KeyMapping>{}},
        {"another property", "{\"Other\":[]}", std::nullopt},
        {"foreign entry", "({ Other = 1; })", std::nullopt},
        {"half an entry", "({ HIDKeyboardModifierMappingSrc = 1; })", std::nullopt},
        {"unclosed", "({ HIDKeyboardModifierMappingSrc = 1;", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CapsMapping::parseMappings(c.output), c.expected) << c.name;
    EXPECT_EQ(CapsMapping::mappingText({{0x700000039, 0x70000006D}}), kOnText);
    // No mappings must read back as an empty list, not as nullopt.
    EXPECT_EQ(CapsMapping::parseMappings(CapsMapping::mappingText({})), std::vector<KeyMapping>{});
}

} // namespace
} // namespace varnok
