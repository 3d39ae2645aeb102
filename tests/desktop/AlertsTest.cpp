// Every alert of the seam on a real desktop: Escape and the window manager's close answer its
// cancel button, Return its default button, which is never the destructive one; over a window it
// is a sheet of that window, with no minimise or maximise.

#include "XDesktop.h"

#include "macro/views/QuestionBox.h"
#include "macro/views/QtAlerts.h"
#include "platform/Dialogs.h"
#include "platform/qt/DesktopDialogs.h"

#include <QMessageBox>

namespace varnok::desktoptest {
namespace {

using platform::Alert;
using platform::DesktopDialogs;

constexpr std::uint32_t kEscape = 0xff1b, kReturn = 0xff0d;

enum class Gesture { escape, close, returnKey };

const char* name(Gesture g) {
    switch (g) {
    case Gesture::escape: return "Escape";
    case Gesture::close: return "the window's close";
    case Gesture::returnKey: return "Return";
    }
    return "";
}


class AlertsOnTheDesktop : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (HasFatalFailure()) return;
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Varnok");
        window->resize(700, 500);
        window->show();
        x().watch(id(*window));
        ASSERT_TRUE(x().until([&] { return x().wmState(id(*window)) == WmState::normal && x().viewable(id(*window)); }));
    }
    void TearDown() override { window.reset(); }

    // Opens the box as the desktop shows it, waits until the manager has given it the keys, does
    // the gesture and waits until the box has gone.
    bool answerBy(QDialog& box, Gesture gesture, const std::function<void()>& whileShown = {}) {
        bool finished = false;
        QObject::connect(&box, &QDialog::finished, &box, [&finished] { finished = true; });
        box.open();
        const xcb_window_t w = id(box);
        x().watch(w);
        if (!x().until([&] {
                return x().viewable(w) && x().activeWindow() == w && QGuiApplication::focusWindow() == box.windowHandle();
            }))
            return false;
        if (whileShown) whileShown();
        switch (gesture) {
        case Gesture::escape: x().tap(x().keyCode(kEscape)); break;
        case Gesture::returnKey: x().tap(x().keyCode(kReturn)); break;
        case Gesture::close: x().closeByManager(w); break;
        }
        return x().until([&] { return finished; });
    }

    // A sheet of the window: transient for it, modal, offering neither minimise nor maximise.
    void expectSheetOfWindow(QWidget& box) {
        const xcb_window_t w = id(box);
        const auto transient = x().property32(w, "WM_TRANSIENT_FOR");
        ASSERT_FALSE(transient.empty());
        EXPECT_EQ(transient.front(), id(*window));
        EXPECT_TRUE(x().hasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
        x().expectAsksNoMinimiseOrMaximise(w);
        EXPECT_FALSE(x().hasAtom(w, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(x().hasAtom(w, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT"));
    }

    std::unique_ptr<QWidget> window;
};

struct AlertCase {
    const char* name;
    Alert alert;
    int cancelled;    // what Escape and the close answer
    int byDefault;    // what Return answers
};

// The alerts the panes ask (every one a confirmation of a destructive action), a question as the
// modal alerts put a macro's, and an alert of one button.
std::vector<AlertCase> alertCases() {
    Alert question;
    question.buttons = {"OK", "キャンセル"};
    Alert notice;
    notice.style = Alert::Style::informational;
    notice.title = "お知らせ";
    notice.buttons = {"OK"};
    return {
        {"clearTheClipboardHistory",
         Alert::confirmDestructive("クリップボードの履歴をすべて削除しますか？", "3件を削除します。この操作は取り消せません。",
                                   "すべて削除"),
         1, 1},
        {"deleteARule", Alert::confirmDestructive("この割り当てを削除しますか？", "この操作は取り消せません。", "削除"), 1, 1},
        {"aQuestion", question, 1, 0},
        {"oneButton", notice, 0, 0},
    };
}

TEST_F(AlertsOnTheDesktop, EscapeAndTheWindowsCloseCancelEveryAlertAndReturnNeverDestroys) {
    for (const AlertCase& c : alertCases())
        for (Gesture g : {Gesture::escape, Gesture::close, Gesture::returnKey}) {
            SCOPED_TRACE(std::string(c.name) + " by " + name(g));
            const auto box = DesktopDialogs::makeAlert(c.alert, window.get());
            ASSERT_TRUE(answerBy(*box, g, [&] {
                if (g == Gesture::escape) expectSheetOfWindow(*box);
            }));
            EXPECT_EQ(DesktopDialogs::answer(c.alert, *box), g == Gesture::returnKey ? c.byDefault : c.cancelled);
            EXPECT_FALSE(box->isVisible());
        }
}

TEST_F(AlertsOnTheDesktop, AnAlertIsASheetOfItsWindowTitledAsItIs) {
    const auto box = DesktopDialogs::makeAlert(alertCases().front().alert, window.get());
    box->open();
    const xcb_window_t w = id(*box);
    x().watch(w);
    ASSERT_TRUE(x().until([&] { return x().viewable(w) && x().hasProperty(w, x().atom("_NET_WM_ALLOWED_ACTIONS")); }));
    expectSheetOfWindow(*box);
    EXPECT_EQ(x().propertyText(w, "_NET_WM_NAME"), "Varnok");
    box->done(0);
}

// A macro's questions on the desktop: the question box, answered later; a dismissal is no answer,
// which the run takes as its cancel.
TEST_F(AlertsOnTheDesktop, EscapeAndTheWindowsCloseLeaveAMacrosQuestionUnanswered) {
    struct Case {
        const char* name;
        std::vector<std::string> buttons;
        bool field;
    } cases[] = {{"ask", {"OK", "キャンセル"}, true}, {"confirm", {"続ける", "やめる"}, false}};
    for (const Case& c : cases)
        for (Gesture g : {Gesture::escape, Gesture::close, Gesture::returnKey}) {
            SCOPED_TRACE(std::string(c.name) + " by " + name(g));
            platform::AlertRequest request;
            request.message = "進めますか？";
            request.buttons = c.buttons;
            request.textField = c.field;
            std::optional<platform::AlertReply> reply;
            QuestionBox box(request, window.get());
            box.onAnswer = [&reply](const platform::AlertReply& r) { reply = r; };
            ASSERT_TRUE(answerBy(box, g, [&] {
                if (g == Gesture::escape) expectSheetOfWindow(box);
            }));
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->button, g == Gesture::returnKey ? 0 : -1);
        }
}

} // namespace
} // namespace varnok::desktoptest
