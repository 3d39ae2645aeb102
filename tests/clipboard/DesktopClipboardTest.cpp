// The history over the real clipboard through Qt, under the offscreen platform.
#include "ClipboardFixture.h"

#include "base/L10n.h"
#include "platform/qt/DesktopImages.h"
#include "platform/qt/DesktopPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using testing::ClipboardFixture;

class DesktopClipboardTest : public ::testing::Test, testing::WithApplication {
protected:
    DesktopClipboardTest() {
        QGuiApplication::clipboard()->clear();
        f.platform.clipboard = &board;
        f.platform.images = &images;
    }
    void set(QMimeData* data) {
        QGuiApplication::clipboard()->setMimeData(data);
        f.clock.advance(0.5);
    }

    platform::DesktopPasteboard board;
    platform::DesktopImages images;
    ClipboardFixture f;
};

TEST_F(DesktopClipboardTest, RecordsTextAndPicturesWithoutAnApplication) {
    auto& h = f.history();
    auto* text = new QMimeData;
    text->setText(QString::fromUtf8("コピーした文"));
    set(text);
    ASSERT_EQ(h.items->size(), 1u);
    EXPECT_EQ(h.items->front().text, "コピーした文");
    EXPECT_EQ(h.items->front().app, std::nullopt);   // the simulated editor is not where it came from

    auto* picture = new QMimeData;
    const std::string png = ClipboardFixture::png(4, 3, 0x80);
    picture->setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
    set(picture);
    ASSERT_EQ(h.items->size(), 2u);
    EXPECT_EQ(h.items->front().kind, ClipItem::Kind::image);
    EXPECT_EQ(h.items->front().width, 4);

    // The pick leaves the picture on the real clipboard.
    ASSERT_TRUE(h.put(h.items->front()));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
}

TEST_F(DesktopClipboardTest, HearsOfEachCopyInsteadOfPolling) {
    auto& h = f.history();
    EXPECT_TRUE(h.listening());
    EXPECT_FALSE(h.polling());

    auto* text = new QMimeData;
    text->setText(QString::fromUtf8("一つ目"));
    QGuiApplication::clipboard()->setMimeData(text);
    EXPECT_TRUE(h.items->empty());   // never inside the clipboard's own notice
    f.clock.runPending();             // a turn later, with no time gone by
    ASSERT_EQ(h.items->size(), 1u);

    // Putting the entry back is heard as a copy of the same text: still one entry.
    ASSERT_TRUE(h.put(h.items->front()));
    f.clock.runPending();
    ASSERT_EQ(h.items->size(), 1u);
    EXPECT_EQ(h.items->front().text, "一つ目");

    f.switches.set(Feature::clipboard, false);
    h.update();
    EXPECT_FALSE(h.listening());
    auto* later = new QMimeData;
    later->setText("off");
    QGuiApplication::clipboard()->setMimeData(later);
    f.clock.runPending();
    EXPECT_EQ(h.items->size(), 1u);
}

TEST_F(DesktopClipboardTest, PasswordManagersHintKeepsACopyOutAndIsWrittenBack) {
    auto& h = f.history();
    auto* secret = new QMimeData;
    secret->setText("hunter2");
    secret->setData(platform::DesktopPasteboard::passwordHint, "secret");
    set(secret);
    EXPECT_TRUE(h.items->empty());
    EXPECT_EQ(h.lastSkip.get(), std::optional<std::string>(L("パスワードなど、隠す印の付いたもの")));

    // A save and restore of the user's clipboard keeps the mark.
    const auto saved = board.items();
    board.clearContents();
    board.setString("pasted");
    board.clearContents();
    ASSERT_TRUE(board.writeItems(saved));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(now->data(platform::DesktopPasteboard::passwordHint), QByteArray("secret"));
    EXPECT_EQ(now->text(), QString("hunter2"));
}

// Text is offered under several names; whichever plain-text one a copy offers is read, before any
// picture beside it (text first).
TEST_F(DesktopClipboardTest, TextUnderEveryPlainTypeIsRecordedBeforeAPictureBesideIt) {
    const std::string png = ClipboardFixture::png(4, 3, 0x80);
    const struct {
        const char* type;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"text/plain;charset=utf-8", QByteArray("UTF-8 だけの文"), "UTF-8 だけの文"},
        {"UTF8_STRING", QByteArray("X11 の UTF8_STRING"), "X11 の UTF8_STRING"},
        {"text/plain", QByteArray("plain"), "plain"},
        {"STRING", QByteArray("caf\xe9"), "café"},
        {"TEXT", QByteArray("テキスト"), "テキスト"},
    };
    auto& h = f.history();
    for (const auto& c : cases)
        for (bool withPicture : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (withPicture ? " beside a picture" : ""));
            auto* data = new QMimeData;
            // The picture first, where an application offers it so.
            if (withPicture) data->setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
            data->setData(c.type, c.bytes);
            ASSERT_EQ(platform::DesktopPasteboard::plainText(*data), std::optional<std::string>(c.expected));
            h.clearAll();
            set(data);
            ASSERT_EQ(h.items->size(), 1u);
            EXPECT_EQ(h.items->front().kind, ClipItem::Kind::text);
            EXPECT_EQ(h.items->front().text, c.expected);
        }
    auto* none = new QMimeData;
    none->setData("text/html", "<b>x</b>");
    EXPECT_EQ(platform::DesktopPasteboard::plainText(*none), std::nullopt);
    delete none;
}

// A picture offered first in a form that does not decode, beside a PNG, is recorded from the PNG.
TEST_F(DesktopClipboardTest, APictureIsRecordedFromTheFirstOfferedTypeThatDecodes) {
    auto& h = f.history();
    const std::string png = ClipboardFixture::png(5, 2, 0x80);
    auto* data = new QMimeData;
    data->setData("image/x-broken", QByteArray("not a picture"));
    data->setData("image/bmp", QByteArray("BM but no more"));
    data->setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
    set(data);
    ASSERT_EQ(h.items->size(), 1u);
    EXPECT_EQ(h.items->front().kind, ClipItem::Kind::image);
    EXPECT_EQ(h.items->front().width, 5);
    EXPECT_EQ(h.items->front().height, 2);
}

} // namespace
} // namespace varnok
