#pragma once
// The program's sounds on a Linux desktop: its own short WAV files under the names the settings
// use ("Glass", "Tink" …), played through Qt Multimedia, and Qt's beep. Without Qt Multimedia or an
// audio device nothing plays and nothing fails.

#include "platform/Sound.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSoundEffect;

namespace varnok::platform {

class DesktopSound final : public Sound {
public:
    // folders: where "<name>.wav" is looked for, in order.
    explicit DesktopSound(std::vector<std::filesystem::path> folders);
    ~DesktopSound() override;

    // The folder the build writes the sounds into.
    static std::filesystem::path builtFolder();

    void beep() override;
    void play(const std::string& name) override;
    bool exists(const std::string& name) const override;

private:
    std::filesystem::path fileOf(const std::string& name) const;

    std::vector<std::filesystem::path> folders_;
    std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
};

} // namespace varnok::platform
