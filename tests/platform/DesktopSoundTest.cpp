#include "platform/desktop/DesktopSound.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace varnok::platform {
namespace {

TEST(DesktopSound, TheProgramsOwnSoundsAreThereAndPlayQuietlyWithoutADevice) {
    if (!QApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);   // kept for the process
    }
    DesktopSound sound({DesktopSound::builtFolder()});
    for (const char* name : {"Glass", "Hero", "Ping", "Submarine", "Purr", "Tink"}) {
        EXPECT_TRUE(sound.exists(name)) << name;
        std::ifstream wav(DesktopSound::builtFolder() / (std::string(name) + ".wav"), std::ios::binary);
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
