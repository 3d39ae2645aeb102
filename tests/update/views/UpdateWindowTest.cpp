// The update window over its model: the header's texts by phase, the buttons and the check box each
// phase offers, the palette's accent, and a close in flight.

#include "update/views/UpdateWindow.h"

#include "support/OffscreenApplication.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <gtest/gtest.h>

namespace varnok::UpdatePrompt {
namespace {

// replaceable and keyed reach the model at different moments. canReplace captures the fixture and
// reads replaceable when it is called, while hasReleaseKey copies keyed as model() runs. Tests
// therefore set both before they build a model.
class UpdateWindowTest : public ::testing::Test {
protected:
    // Widgets cannot be constructed without a QApplication, so it has to exist before a test body
    // builds its window.
    UpdateWindowTest() { testing::ensureApplication(); }

    VirtualClock clock;
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    // Built from bundle, which must stay declared above it because members are initialised in
    // declaration order.
    platform::VirtualUserDefaults defaults{bundle};
    bool replaceable = true;
    bool keyed = true;
    // The task the download stub handed out last. Keeping a share here lets a test ask whether it
    // was cancelled after the window has closed.
    std::shared_ptr<UpdateInstaller::Task> task;

    // An offer of 1.4 to a user on 1.1. With withZip false the feed keeps no archive address,
    // which is the case that sends the user to the download page.
    std::shared_ptr<UpdateModel> model(bool withZip = true, Phase phase = Phase::offer) {
        UpdateModelServices s{clock, nullptr, defaults, log};
        s.canReplace = [this] { return replaceable; };
        s.hasReleaseKey = keyed;
        // Nothing is fetched and the callbacks are dropped, so a download started here neither
        // finishes nor fails by itself. A test that needs a later phase sets it by hand.
        s.download = [this](const Feed&, UpdateInstaller::DownloadCallbacks) {
            task = std::make_shared<UpdateInstaller::Task>();
            return task;
        };
        Feed feed{"1.4"};
        if (withZip) feed.zip = Url::parse("https://example.com/Varnok-1.4.zip");
        return std::make_shared<UpdateModel>(s, "Varnok", "1.1", feed, std::nullopt, phase);
    }
    // Texts come in child order, which the expected lists rely on. isVisibleTo asks whether a
    // button would show if the window did, so the window need not be shown. Check boxes are
    // QAbstractButtons too and are skipped here.
    static std::vector<std::string> buttons(QWidget& w) {
        std::vector<std::string> out;
        for (auto* b : w.findChildren<QAbstractButton*>())
            if (!qobject_cast<QCheckBox*>(b) && b->isVisibleTo(&w)) out.push_back(b->text().toStdString());
        return out;
    }
    // Looks for existence, not visibility: a check box that was merely hidden would still count.
    static bool hasCheckBox(QWidget& w) { return !w.findChildren<QCheckBox*>().isEmpty(); }
    static UpdateReleaseNotes::Note note(std::string version) { return {std::move(version), "", {"x"}}; }
};

// The notes run from newest to oldest, so 1.4, 1.3, 1.2 names 1.2, and a single note adds nothing
// to the base text. A missing archive outranks the notes: its row has two of them and still gets
// just the download page sentence.
TEST_F(UpdateWindowTest, TheOffersSubtitle) {
    const std::string base = "Varnok 1.4 があります（お使いのバージョンは 1.1 です）。";
    const struct {
        const char* name;
        bool zip, replaceable, keyed;
        std::vector<std::string> notes;
        std::string subtitle;
    } cases[] = {
        {"one note", true, true, true, {"1.4"}, base},
        {"three notes name the oldest", true, true, true, {"1.4", "1.3", "1.2"}, base + "1.2 からの変更もまとめて入ります。"},
        {"no archive", false, true, true, {"1.4", "1.3"}, base + "ダウンロードページからインストールしてください。"},
        {"not replaceable", true, false, true, {}, base + "ダウンロードページからインストールしてください。"},
        {"no release key", true, true, false, {},
         base + "このビルドには署名を確かめる鍵が入っていないので、自動ではインストールしません。ダウンロードページからインストールしてください。"},
    };
    for (const auto& c : cases) {
        replaceable = c.replaceable;
        keyed = c.keyed;
        auto m = model(c.zip);
        std::vector<UpdateReleaseNotes::Note> notes;
        for (const auto& v : c.notes) notes.push_back(note(v));
        m->notes.set(notes);
        EXPECT_EQ(subtitleOf(*m), c.subtitle) << c.name;
    }
}

// The check box needs more than the right phase. Among these rows it appears for an offer with an
// archive and for an up-to-date result, and the latter loses it when the application cannot be
// replaced or the build has no release key.
TEST_F(UpdateWindowTest, EachPhaseOffersItsButtons) {
    const struct {
        const char* name;
        bool zip, replaceable;
        Phase phase;
        std::vector<std::string> buttons;
        bool checkBox;
        // Last and defaulted, so that just the row without a key has to spell it out.
        bool keyed = true;
    } cases[] = {
        {"offer", true, true, Phase::offer, {"このバージョンをスキップ", "あとで通知", "アップデートをインストール"}, true},
        {"offer without an archive", false, true, Phase::offer, {"このバージョンをスキップ", "あとで通知", "ダウンロードページを開く"}, false},
        {"downloading", true, true, Phase::downloading, {"キャンセル"}, false},
        {"installing", true, true, Phase::installing, {}, false},
        {"failed", true, true, Phase::failed, {"キャンセル", "ダウンロードページを開く"}, false},
        {"up to date", true, true, Phase::upToDate, {"OK"}, true},
        {"up to date, not replaceable", true, false, Phase::upToDate, {"OK"}, false},
        {"up to date without a release key", true, true, Phase::upToDate, {"OK"}, false, false},
        {"check failed", true, true, Phase::checkFailed, {"OK"}, false},
        {"not published", true, true, Phase::notPublished, {"OK"}, false},
    };
    for (const auto& c : cases) {
        replaceable = c.replaceable;
        keyed = c.keyed;
        UpdateWindow window(model(c.zip, c.phase), std::nullopt);
        EXPECT_EQ(buttons(window), c.buttons) << c.name;
        EXPECT_EQ(hasCheckBox(window), c.checkBox) << c.name;
    }
}

// install() reaches the download stub and leaves the cancel button alone on the window. Since the
// stub makes no progress, the test moves the phase to installing itself. That phase offers no
// button, yet closing must still cancel the task and put the model back to the offer.
TEST_F(UpdateWindowTest, TheWindowFollowsThePhaseAndAClosingCancels) {
    UpdateWindow window(model(), std::nullopt);
    window.model().install();
    EXPECT_EQ(buttons(window), std::vector<std::string>{"キャンセル"});
    window.model().phase.set(PhaseState::of(Phase::installing));
    window.close();
    // Stops here if install() did not start a download, because the next line dereferences the
    // task.
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->cancelled()) << "closing while verifying cancels too";
    EXPECT_EQ(window.model().phase->phase, Phase::offer);
}

// Units are decimal: 560'000 bytes read as 560 KB, where dividing by 1024 would give about 547.
// Megabytes keep one decimal and small counts stay in bytes.
TEST(UpdateWindowTexts, ByteCountsAndTitles) {
    EXPECT_EQ(byteCount(820), "820 バイト");
    EXPECT_EQ(byteCount(560'000), "560 KB");
    EXPECT_EQ(byteCount(3'100'000), "3.1 MB");
    EXPECT_EQ(byteCount(5'600'000), "5.6 MB");
}

// The ink is chosen per look from the accent under it. The default dark-look accent 0x9DB8D3 is
// pale and takes the dark ink 0x12202E, while a deep tint such as 0x335577 keeps white. A Tint
// lists its light colour first.
TEST(UpdatePalette, TheAccentAndTheInkOnIt) {
    const Palette none = Palette::of(std::nullopt);
    EXPECT_EQ(none.accent.dark.hex, 0x9DB8D3u);
    EXPECT_EQ(none.accentInk.dark.hex, 0x12202Eu);
    EXPECT_EQ(none.accentInk.light.hex, 0xFFFFFFu);
    const Palette tinted = Palette::of(Tint{0x112233, 0x335577});
    EXPECT_EQ(tinted.accent.light.hex, 0x112233u);
    EXPECT_EQ(tinted.accent.dark.hex, 0x335577u);
    EXPECT_EQ(tinted.accentInk.dark.hex, 0xFFFFFFu) << "white where it reads";
}

} // namespace
} // namespace varnok::UpdatePrompt
