/*
 * Checks the simulated platform services and the Linux desktop ones. The simulated keyboard is run
 * through a table of key codes, and the other simulated services are changed through their setters
 * and read back. The desktop services get a simulated environment whose HOME is a temporary
 * folder, so settings are written to real files without touching the user's own. A second instance
 * on the same folder then shows what was really stored.
 */
#include "platform/linux/DesktopServices.h"
#include "platform/virtual/VirtualServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

using varnok::testing::TempFolder;

// One expected translation; an empty text means that the key gives no character in that layout.
struct LayoutCase {
    VirtualKeyboardLayout::Layout layout;
    std::uint16_t code;
    std::optional<std::string> text;
};

// The same code can differ by layout: 0x21 is "[" on us and "@" on jis, while 0x5D gives a
// character only on jis and 0x32 only on us.
const LayoutCase kLayouts[] = {
    {VirtualKeyboardLayout::Layout::us, 0x00, "a"},
    {VirtualKeyboardLayout::Layout::us, 0x18, "="},
    {VirtualKeyboardLayout::Layout::us, 0x21, "["},
    {VirtualKeyboardLayout::Layout::us, 0x27, "'"},
    {VirtualKeyboardLayout::Layout::us, 0x2A, "\\"},
    {VirtualKeyboardLayout::Layout::us, 0x32, "`"},
    {VirtualKeyboardLayout::Layout::us, 0x5D, std::nullopt},
    {VirtualKeyboardLayout::Layout::us, 0x31, " "},
    {VirtualKeyboardLayout::Layout::us, 0x7A, std::nullopt},   // F1: no character
    {VirtualKeyboardLayout::Layout::jis, 0x00, "a"},
    {VirtualKeyboardLayout::Layout::jis, 0x18, "^"},
    {VirtualKeyboardLayout::Layout::jis, 0x1E, "["},
    {VirtualKeyboardLayout::Layout::jis, 0x21, "@"},
    {VirtualKeyboardLayout::Layout::jis, 0x27, ":"},
    {VirtualKeyboardLayout::Layout::jis, 0x2A, "]"},
    {VirtualKeyboardLayout::Layout::jis, 0x5D, "¥"},
    {VirtualKeyboardLayout::Layout::jis, 0x5E, "_"},
    {VirtualKeyboardLayout::Layout::jis, 0x5F, ","},
    {VirtualKeyboardLayout::Layout::jis, 0x32, std::nullopt},
};

TEST(VirtualKeyboardLayout, translatesAsTheMacLayoutsDo) {
    VirtualKeyboardLayout k;
    for (const auto& c : kLayouts) {
        k.setLayout(c.layout);
        EXPECT_EQ(k.translate(c.code), c.text) << int(c.layout) << " " << c.code;
    }
}

TEST(VirtualKeyboardLayout, switchesKeyboardTypeAndCanLoseItsData) {
    VirtualKeyboardLayout k(VirtualKeyboardLayout::Layout::jis);
    EXPECT_EQ(k.keyboardType(), 42);
    k.setLayout(VirtualKeyboardLayout::Layout::us);
    EXPECT_EQ(k.keyboardType(), 40);
    // An override with an empty text counts as no character, while one made of spaces is returned
    // unchanged.
    k.override(0x00, "");
    EXPECT_EQ(k.translate(0x00), std::nullopt);
    k.override(0x01, "  ");
    EXPECT_EQ(k.translate(0x01), "  ");
    // 0x02 has no override here, so the missing text comes from the lost layout data alone.
    k.setAvailable(false);
    EXPECT_EQ(k.translate(0x02), std::nullopt);
}

TEST(VirtualServices, fillsItsOwnFieldsOnly) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    Platform p;
    // The marker is just an address to compare and must never be used as a Sound. It shows that
    // fill() leaves a field it does not own as it was.
    auto* marker = reinterpret_cast<Sound*>(&p);
    p.sound = marker;
    v.fill(p);
    EXPECT_EQ(p.defaults, &v.defaults);
    EXPECT_EQ(p.files, &v.files);
    EXPECT_EQ(p.log, &v.log);
    EXPECT_EQ(p.env, &v.env);
    EXPECT_EQ(p.host, &v.host);
    EXPECT_EQ(p.bundle, &v.bundle);
    EXPECT_EQ(p.keyboardLayout, &v.keyboardLayout);
    EXPECT_EQ(p.apps, &v.apps);
    EXPECT_EQ(p.sound, marker);
}

TEST(VirtualServices, settableAnswers) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    EXPECT_EQ(v.host.machineName(), "Mac-Test");
    v.host.setMachineName("");
    EXPECT_EQ(v.host.machineName(), "");
    EXPECT_EQ(v.bundle.identifier(), std::string(kOwnBundleID));
    v.bundle.setIdentifierReadable(false);
    EXPECT_EQ(v.bundle.identifier(), std::nullopt);
    EXPECT_EQ(v.env.get("HOME"), std::nullopt);
    // An empty value still counts as set; only unset removes the variable.
    v.env.set("X", "");
    EXPECT_TRUE(v.env.has("X"));
    v.env.unset("X");
    EXPECT_FALSE(v.env.has("X"));
    EXPECT_EQ(v.apps.displayName("com.apple.finder"), "Finder");
    v.apps.uninstall("com.apple.finder");
    EXPECT_FALSE(v.apps.isInstalled("com.apple.finder"));
    v.apps.install("com.example.x", "/Applications/X.app", "X");
    EXPECT_EQ(v.apps.applicationPath("com.example.x"), fs::path("/Applications/X.app"));
}

TEST(DesktopServices, defaultsLiveInTheConfigFolderOfTheGivenHome) {
    TempFolder tmp;
    VirtualEnvironment env;
    env.set("HOME", tmp.path().string());
    {
        // The inner scope ends this instance before the file is checked and read again, so the
        // later values must come from disk and not from memory.
        DesktopServices d(&env);
        EXPECT_EQ(d.files.homeFolder(), tmp.path());
        EXPECT_EQ(d.files.applicationSupportFolder(), tmp / ".local/share");
        d.defaults.set("syncMode", "dropbox");
        d.defaults.set("tapInterval", 0.45);
        Platform p = d.platform();
        EXPECT_EQ(p.defaults, &d.defaults);
    }
    fs::path file = tmp / ".config/varnok/defaults" / (std::string(kOwnBundleID) + ".json");
    ASSERT_TRUE(fs::exists(file));
    // The folder is open to its owner alone, with no rights for group or others.
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    DesktopServices again(&env);
    EXPECT_EQ(again.defaults.string("syncMode"), "dropbox");
    EXPECT_EQ(again.defaults.doubleValue("tapInterval"), 0.45);
    // Asking for the program's own identifier as a suite gives null; those values are reached
    // through defaults itself.
    EXPECT_EQ(again.defaults.suite(std::string(kOwnBundleID)), nullptr);
}

} // namespace
} // namespace varnok::platform
