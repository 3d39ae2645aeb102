/*
 * Checks that the built sound folder holds six named sounds as RIFF files, that unlisted, empty,
 * dotted and path-like names are refused, and that playing returns even for an unknown name.
 */
#include "platform/qt/DesktopSound.h"

#include "PlatformApplication.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::platform {
namespace {

TEST(DesktopSound, TheProgramsOwnSoundsAreThereAndPlayQuietlyWithoutADevice) {
    ensureApplication();
    DesktopSound sound({DesktopSound::builtFolder()});
    for (const char* name : {"Glass", "Hero", "Ping", "Submarine", "Purr", "Tink"}) {
        EXPECT_TRUE(sound.exists(name)) << name;
        std::ifstream wav(DesktopSound::builtFolder() / (std::string(name) + ".wav"), std::ios::binary);
        // Zero-filled so that a file that fails to open compares unequal to RIFF.
        char head[4] = {};
        wav.read(head, 4);
        EXPECT_EQ(std::string(head, 4), "RIFF") << name;
    }
    for (const char* name : {"Basso", "", "../Glass", ".Glass"}) EXPECT_FALSE(sound.exists(name)) << name;
    sound.play("Glass");
    sound.play("Nowhere");
    sound.beep();
}

} // namespace
} // namespace varnok::platform
