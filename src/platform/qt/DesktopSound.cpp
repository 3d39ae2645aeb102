/*
 * Looks a sound up by name in an ordered list of folders and plays it through one effect object
 * kept per name. Without Qt Multimedia play() does nothing, while exists() still answers from the
 * disk.
 */
#include "platform/qt/DesktopSound.h"

#include <QApplication>
#include <QUrl>

#ifdef VARNOK_HAVE_MULTIMEDIA
#include <QSoundEffect>
#else
// The map's unique_ptr needs a complete type to destroy, even when nothing is ever played.
class QSoundEffect {};
#endif

#include <system_error>

namespace varnok::platform {

DesktopSound::DesktopSound(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

DesktopSound::~DesktopSound() = default;

std::filesystem::path DesktopSound::builtFolder() {
#ifdef VARNOK_SOUNDS_DIR
    return std::filesystem::path(VARNOK_SOUNDS_DIR);
#else
    return {};
#endif
}

std::filesystem::path DesktopSound::fileOf(const std::string& name) const {
    // A name is a plain word, never a path.
    if (name.empty() || name.find('/') != std::string::npos || name.front() == '.') return {};
    for (const auto& folder : folders_) {
        std::error_code ec;
        const auto file = folder / (name + ".wav");
        // An empty folder would turn the name into a relative path, so it is skipped. Errors from
        // the check count as "not here", and the search goes on.
        if (!folder.empty() && std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

bool DesktopSound::exists(const std::string& name) const { return !fileOf(name).empty(); }

void DesktopSound::beep() { QApplication::beep(); }

void DesktopSound::play(const std::string& name) {
#ifdef VARNOK_HAVE_MULTIMEDIA
    const auto file = fileOf(name);
    if (file.empty()) return;
    // The effect stays in the map because playback runs on after play() returns.
    auto& effect = effects_[name];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
    effect->play();
#else
    static_cast<void>(name);
#endif
}

} // namespace varnok::platform
