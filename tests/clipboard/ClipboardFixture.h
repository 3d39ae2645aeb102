#pragma once
// A clipboard history over the simulated desktop on the virtual clock, its local folder in the
// test's private folder, the editor in front.

#include "clipboard/ClipboardHistory.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/virtual/VirtualImages.h"
#include "support/SimulatedDesktop.h"

#include <memory>

namespace varnok::testing {

class ClipboardFixture : public SimulatedDesktop {
public:
    ClipboardFixture() : SimulatedDesktop("varnok-clip") { desktop.addEditor(); }

    ClipboardHistory& history() {
        if (!history_) {
            history_ = std::make_unique<ClipboardHistory>(
                ClipboardHistory::services(platform, switches, [this] { return local(); }));
            history_->update();
        }
        return *history_;
    }
    void restart() { history_.reset(); }
    std::filesystem::path local() const { return root / "config"; }

    void copy(std::vector<platform::PasteboardItem> items) {
        desktop.pasteboard.copyFromOtherApp(std::move(items));
        clock.advance(0.5);
    }
    void copyText(const std::string& text) { copy({item(platform::PasteboardType::string, text)}); }

    static platform::PasteboardItem item(const std::string& type, std::string bytes) {
        platform::PasteboardItem i;
        i.set(type, std::move(bytes));
        return i;
    }
    static platform::Picture picture(int w, int h, std::uint8_t shade = 0x40) {
        platform::Picture p;
        p.width = w;
        p.height = h;
        p.rgba.assign(static_cast<std::size_t>(w * h * 4), shade);
        return p;
    }
    static std::string png(int w, int h, std::uint8_t shade = 0x40) {
        return platform::VirtualImages::png(picture(w, h, shade));
    }

    FeatureSwitch switches{&services.defaults, &services.env, nullptr};

private:
    std::unique_ptr<ClipboardHistory> history_;
};

} // namespace varnok::testing

#include <QApplication>

namespace varnok::testing {

inline void ensureClipboardApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "clipboard_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // kept for the process: fonts outlive the tests
}

// A copied text as the history keeps it.
inline ClipItem clipText(const std::string& s, TimePoint at = 0) {
    ClipItem i;
    i.at = at;
    i.text = s;
    i.digest = ClipItem::textDigest(s);
    return i;
}

// A base of the widget fixtures, so that the application exists before their members.
struct WithApplication {
    WithApplication() { ensureClipboardApplication(); }
};

} // namespace varnok::testing
