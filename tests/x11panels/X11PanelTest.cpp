// The palette panel as a real window of the X server, over a probe window of another application:
// it takes the keys while it is up (the arrows, type-ahead, Return, Escape), a key never reaches the
// application behind it, and the application has the focus again when it goes.

#include "app/AppModel.h"
#include "keyboard/Handoffs.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteCenter.h"
#include "palette/views/PaletteFeature.h"
#include "palette/views/PalettePanel.h"
#include "platform/linux/X11Windows.h"
#include "x11/X11Clipboard.h"
#include "x11panels/X11Panels.h"

#include <QCoreApplication>

#include <cstdlib>

namespace varnok::x11test {
namespace {

[[maybe_unused]] auto* const xserver = ::testing::AddGlobalTestEnvironment(new XServer);

class X11Palette : public X11Keys {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
        useTheServersQt();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        clipboard_ = std::make_unique<XClipboard>(XServer::get().display);
        X11Keys::SetUp();
        if (HasFatalFailure()) return;
        probeWindow_ = windows_->activeWindow().value_or(platform::AXElement{});
        ASSERT_TRUE(probeWindow_);
        model().load();
        palette_ = KeyPalette::make("P", {PaletteItem::make(PaletteItem::Kind::text, "apple", "りんご"),
                                          PaletteItem::make(PaletteItem::Kind::text, "banana", "バナナ"),
                                          PaletteItem::make(PaletteItem::Kind::text, "cherry", "さくらんぼ")});
        model().palettes.set({palette_});
        RemapTarget open = RemapTarget::make(RemapTargetKind::palette);
        open.palette = palette_.id;
        model().rules.set({RemapRule::make(true, std::uint32_t(K::f6), 0, RemapTrigger::press, open)});
        rig_->settle();
        center_ = dynamic_cast<PaletteCenter*>(rig_->core->handoffs().palettes);
        ASSERT_NE(center_, nullptr);
    }
    void TearDown() override {
        X11Keys::TearDown();
        own_.reset();
        windows_.reset();
        clipboard_.reset();
    }
    std::vector<FeatureMaker> features() override { return {PaletteFeature::maker()}; }
    platform::Pasteboard* pasteboard() override { return clipboard_.get(); }
    void beforeCore(Rig& rig) override {
        windows_ = platform::X11Windows::open(XServer::get().display, rig.clock, ::getpid());
        own_ = std::make_unique<platform::X11OwnWindows>(rig.virt.desktop.ownWindows, *windows_, ::getpid());
        rig.platform.ownWindows = own_.get();
        rig.platform.postedKeysReachApps = true;
    }
    AppModel& model() { return rig_->core->model(); }

    // Qt's events (its connection's reader brings the server's) and the rig's, until done holds.
    bool until(const std::function<bool()>& done) {
        return untilQt(done, [this] { rig_->settle(); });
    }
    void tap(std::int64_t code) {
        XServer::get().key(X11Session::placeOf(code), true);
        XServer::get().key(X11Session::placeOf(code), false);
        rig_->settle();
    }
    // Qt calls the panel active before the server has moved the input focus to it; a key typed
    // in between goes to the application behind.
    bool panelHasTheKeys() {
        return until([this] {
            const auto* panel = center_->panel();
            return panel && panel->isActiveWindow() && serverFocus() == xcb_window_t(panel->winId());
        });
    }
    static xcb_window_t serverFocus() {
        xcb_connection_t* c = XServer::get().user;
        auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }
    std::optional<std::string> selectedTitle() {
        const auto* state = center_->state();
        if (!state || !state->selected.get()) return std::nullopt;
        for (const auto& item : palette_.items)
            if (item.id == *state->selected.get()) return item.title;
        return std::nullopt;
    }
    bool probeActive() {
        return until([this] { return windows_->activeWindow() == std::optional(probeWindow_); });
    }

    std::unique_ptr<XClipboard> clipboard_;
    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::X11OwnWindows> own_;
    platform::AXElement probeWindow_;
    KeyPalette palette_;
    PaletteCenter* center_ = nullptr;
};

TEST_F(X11Palette, DownAndReturnPasteTheSecondItemIntoTheApplication) {
    play("p:f6");
    ASSERT_TRUE(panelHasTheKeys());
    EXPECT_EQ(selectedTitle(), "apple");
    tap(K::downArrow);
    EXPECT_TRUE(until([this] { return selectedTitle() == "banana"; }));
    tap(K::returnKey);
    ASSERT_TRUE(until([this] { return !center_->panel(); }));
    // The application has the focus again before the paste is posted to it.
    EXPECT_TRUE(probeActive());
    // The item runs in virtual time until its text is on the clipboard and its paste posted.
    for (int turn = 0; turn < 500 && clipboard_->string() != std::optional<std::string>("バナナ"); ++turn) {
        rig_->clock.advance(0.01);
        rig_->settle();
    }
    auto pasted = probe_->lineStarting("paste", [this] { rig_->settle(); }, rig_->fd());
    EXPECT_EQ(pasted, "paste " + hexOf("バナナ"));
    // The arrow and Return were the panel's alone: the application saw only the paste's keys.
    EXPECT_EQ(received(*probe_), "up:v+cmd");
}

TEST_F(X11Palette, LettersSelectByTypeAheadAndEscapeGivesTheFocusBack) {
    play("p:f6");
    ASSERT_TRUE(panelHasTheKeys());
    tap(K::c);
    EXPECT_TRUE(until([this] { return selectedTitle() == "cherry"; }));
    tap(K::escape);
    ASSERT_TRUE(until([this] { return !center_->panel(); }));
    EXPECT_TRUE(probeActive());
    // The letter and Escape never reached the application; what is typed now does.
    tap(K::x);
    EXPECT_EQ(received(*probe_), "dn:x up:x");
}

} // namespace
} // namespace varnok::x11test
