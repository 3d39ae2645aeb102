// Every alert can be cancelled, by Escape or the window's close, and Return never picks a destructive
// button the alert does not name as its default. The same under a real window
// manager: tests/desktop/AlertsTest.cpp.

#include "base/L10n.h"
#include "platform/Dialogs.h"
#include "platform/qt/DesktopDialogs.h"

#include "PlatformApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace varnok::platform {
namespace {

Alert clearAll() { return Alert::confirmDestructive("履歴をすべて削除しますか?", "取り消せません。", "すべて削除"); }

Alert saveOrDiscard() {
    Alert alert;
    alert.title = "変更を保存しますか?";
    alert.buttons = {"保存", "破棄", "キャンセル"};
    alert.destructive = {1};
    return alert;
}

TEST(AlertRolesTest, TheCancelAndDefaultButtonsFollowTheAlert) {
    const Alert confirm = clearAll();
    EXPECT_EQ(confirm.buttons, (std::vector<std::string>{"すべて削除", "キャンセル"}));
    EXPECT_EQ(confirm.cancelIndex(), 1u);
    EXPECT_EQ(confirm.defaultIndex(), 1u);   // never the destructive one
    EXPECT_TRUE(confirm.isDestructive(0));

    const Alert save = saveOrDiscard();
    EXPECT_EQ(save.cancelIndex(), 2u);       // found by its title
    EXPECT_EQ(save.defaultIndex(), 0u);

    Alert one;
    one.buttons = {"OK"};
    EXPECT_EQ(one.cancelIndex(), 0u);        // the only answer, however the alert goes
    EXPECT_EQ(one.defaultIndex(), 0u);

    Alert named = save;
    named.defaultButton = 1;                 // the Part may name a destructive default
    named.cancelButton = 0;
    EXPECT_EQ(named.defaultIndex(), 1u);
    EXPECT_EQ(named.cancelIndex(), 0u);

    Alert two;
    two.buttons = {"置き換える", "両方残す"};
    EXPECT_FALSE(two.cancelIndex());
    EXPECT_EQ(two.defaultIndex(), 0u);
    two.cancelButton = 7;                    // out of range: none
    EXPECT_FALSE(two.cancelIndex());
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == title) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

TEST(DesktopAlertsTest, TheBoxGivesEachButtonItsRole) {
    ensureApplication();
    QWidget window;
    window.setWindowTitle("Varnok");
    const Alert alert = saveOrDiscard();
    const auto box = DesktopDialogs::makeAlert(alert, &window);
    QPushButton* save = buttonTitled(*box, "保存");
    QPushButton* discard = buttonTitled(*box, "破棄");
    QPushButton* cancel = buttonTitled(*box, "キャンセル");
    ASSERT_TRUE(save && discard && cancel);
    EXPECT_EQ(box->buttonRole(save), QMessageBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(discard), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_EQ(box->defaultButton(), save);
    EXPECT_EQ(box->escapeButton(), cancel);
    for (QPushButton* b : {save, discard, cancel}) EXPECT_FALSE(b->autoDefault());
    // A sheet of its window: modal to it, titled as it is, nothing but close in its title bar.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), "Varnok");
    EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(box->windowFlags() & Qt::WindowCloseButtonHint);

    const auto confirm = DesktopDialogs::makeAlert(clearAll(), &window);
    EXPECT_EQ(confirm->defaultButton(), buttonTitled(*confirm, "キャンセル"));
    EXPECT_EQ(confirm->buttonRole(buttonTitled(*confirm, "すべて削除")), QMessageBox::DestructiveRole);
}

// How the box is answered, as the user does it: a key, or the window's close.
enum class Gesture { escape, close, returnKey, clickDestructive };

int answerBy(const Alert& alert, Gesture gesture) {
    QWidget window;
    window.setWindowTitle("Varnok");
    window.show();
    const auto box = DesktopDialogs::makeAlert(alert, &window);
    box->open();
    EXPECT_TRUE(box->isVisible());
    switch (gesture) {
    case Gesture::escape: QTest::keyClick(box.get(), Qt::Key_Escape); break;
    case Gesture::close: box->close(); break;
    case Gesture::returnKey: QTest::keyClick(box.get(), Qt::Key_Return); break;
    case Gesture::clickDestructive: buttonTitled(*box, "すべて削除")->click(); break;
    }
    EXPECT_FALSE(box->isVisible());
    return DesktopDialogs::answer(alert, *box);
}

TEST(DesktopAlertsTest, EscapeAndCloseCancelAndReturnNeverDestroys) {
    ensureApplication();
    const Alert confirm = clearAll();
    EXPECT_EQ(answerBy(confirm, Gesture::escape), 1);
    EXPECT_EQ(answerBy(confirm, Gesture::close), 1);
    EXPECT_EQ(answerBy(confirm, Gesture::returnKey), 1);
    EXPECT_EQ(answerBy(confirm, Gesture::clickDestructive), 0);

    const Alert save = saveOrDiscard();
    EXPECT_EQ(answerBy(save, Gesture::escape), 2);
    EXPECT_EQ(answerBy(save, Gesture::close), 2);
    EXPECT_EQ(answerBy(save, Gesture::returnKey), 0);

    Alert one;
    one.buttons = {"OK"};
    EXPECT_EQ(answerBy(one, Gesture::escape), 0);
    EXPECT_EQ(answerBy(one, Gesture::close), 0);
}

TEST(DesktopAlertsTest, ADismissalWithoutAClickAnswersTheCancelButton) {
    ensureApplication();
    const Alert confirm = clearAll();
    const auto box = DesktopDialogs::makeAlert(confirm, nullptr);
    EXPECT_EQ(DesktopDialogs::answer(confirm, *box), 1);   // never clicked
    Alert two;
    two.buttons = {"置き換える", "両方残す"};
    const auto other = DesktopDialogs::makeAlert(two, nullptr);
    EXPECT_EQ(DesktopDialogs::answer(two, *other), -1);     // no cancel button: no answer, not the first
}

} // namespace
} // namespace varnok::platform
