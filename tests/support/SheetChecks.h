#pragma once
// What every sheet is: a window-modal dialog of its parent's window,
// titled as that window is unless it has a title of its own, whose title bar offers close only.

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace varnok::testing {

// parent: the window the sheet belongs to (none: only its own flags are checked); ownTitle: the
// title the Part gives it, empty for the parent's.
inline void expectSheet(const QDialog& sheet, const QWidget* parent, const QString& ownTitle = {}) {
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    const Qt::WindowFlags flags = sheet.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    if (!parent) return;
    ASSERT_NE(sheet.parentWidget(), nullptr);
    EXPECT_EQ(sheet.parentWidget()->window(), parent->window());
    EXPECT_EQ(sheet.windowTitle(), ownTitle.isEmpty() ? parent->window()->windowTitle() : ownTitle);
}

} // namespace varnok::testing
