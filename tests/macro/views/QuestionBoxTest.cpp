/*
 * Checks a question dialog directly, then through the alerts object that opens it. Both routes
 * start from one request builder, with or without a text field, and end in a reply that pairs a
 * button index with the field's text. A box used directly reports through onAnswer, set here
 * before anything acts on the box, while the alerts object reports through the callback given to
 * ask.
 */
#include "look/ActionButton.h"
#include "look/LookFixture.h"
#include "macro/views/QtAlerts.h"
#include "macro/views/QuestionBox.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace varnok {
namespace {

class QuestionBoxTest : public looktest::LookTest {
protected:
    void SetUp() override {
        testing::ensureApplication();
        LookTest::SetUp();
    }
};

platform::AlertRequest question(bool field) {
    platform::AlertRequest r;
    r.message = field ? "ファイル名を入れてください" : "続けますか？";
    r.informative = "マクロ「月次の提出」";
    r.buttons = field ? std::vector<std::string>{"OK", "キャンセル"} : std::vector<std::string>{"続ける", "やめる"};
    r.textField = field;
    // The label repeats the message, so the layout test can look for the same text as the field's
    // accessible name.
    r.fieldLabel = r.message;
    return r;
}

TEST_F(QuestionBoxTest, TheFieldStandsAboveTheButtonsAndTheFirstIsAtTheRight) {
    QuestionBox box(question(true));
    box.show();
    ASSERT_NE(box.field(), nullptr);
    EXPECT_EQ(box.field()->size(), QSize(300, 24));
    EXPECT_EQ(box.field()->accessibleName().toStdString(), "ファイル名を入れてください");
    ASSERT_EQ(box.buttons().size(), 2u);
    const QRect field = box.field()->geometry();
    // QRect::bottom() is top + height - 1, so a field at top 0 and height 24 ends at 23 and a
    // button may start at 24.
    for (const ActionButton* b : box.buttons()) EXPECT_LT(field.bottom(), b->geometry().top());
    // Indexes follow the request's order, not the screen's left-to-right order: button 0 is the
    // rightmost.
    EXPECT_GT(box.buttons()[0]->geometry().left(), box.buttons()[1]->geometry().left());
    EXPECT_EQ(box.buttons()[0]->kind(), ActionKind::primary);
    EXPECT_EQ(QuestionBox(question(false)).field(), nullptr);
}

TEST_F(QuestionBoxTest, AnswersOnceByButtonReturnOrEsc) {
    struct Case {
        const char* what;
        std::function<void(QuestionBox&)> act;
        platform::AlertReply reply;
    };
    const Case cases[] = {
        {"return in the field", [](QuestionBox& b) {
             QTest::keyClicks(b.field(), "report.txt");
             QTest::keyClick(b.field(), Qt::Key_Return);
         }, {0, "report.txt"}},
        {"an empty answer", [](QuestionBox& b) { b.buttons()[0]->click(); }, {0, ""}},
        {"the second button", [](QuestionBox& b) {
             QTest::keyClicks(b.field(), "x");
             b.buttons()[1]->click();
         }, {1, "x"}},
        {"esc", [](QuestionBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, {-1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the box so that it outlives it; the callback holds a reference to this
        // vector.
        std::vector<platform::AlertReply> replies;
        QuestionBox box(question(true));
        box.onAnswer = [&](const platform::AlertReply& r) { replies.push_back(r); };
        box.show();
        c.act(box);
        box.buttons()[0]->click();   // a second answer is never given
        // Comparing the whole vector checks the count as well as the content. After Esc, the extra
        // click must leave just {-1, ""}, with no {0, ""} behind it.
        EXPECT_EQ(replies, std::vector<platform::AlertReply>{c.reply});
    }
}

// The desktop's alerts open the box without a nested loop and answer when it finishes.
TEST_F(QuestionBoxTest, TheDesktopsAlertsAnswerWhenTheBoxCloses) {
    QtAlerts alerts;
    // Optional, so that no reply yet differs from an empty one.
    std::optional<platform::AlertReply> reply;
    alerts.ask(question(true), [&](const platform::AlertReply& r) { reply = r; });
    EXPECT_FALSE(reply) << "opened, not executed";
    QuestionBox* box = nullptr;
    // ask is given no box to hand back, so the open one is looked up among the visible top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = dynamic_cast<QuestionBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box->field(), "a");
    box->buttons()[0]->click();
    EXPECT_EQ(reply, (platform::AlertReply{0, "a"}));
}

} // namespace
} // namespace varnok
