// Qt's own dialogs speak the language the program shows, and the file dialog's columns hold their
// texts in it. Needs Qt's Japanese translations (qt6-translations-l10n, which
// scripts/setup installs).

#include "platform/desktop/DesktopDialogs.h"
#include "platform/desktop/QtDialogText.h"

#include "PlatformApplication.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::platform {
namespace {

class QtDialogTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        const auto folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
        if (!std::filesystem::exists(std::filesystem::path(folder) / "qtbase_ja.qm"))
            GTEST_FAIL() << "Qt's Japanese translations are not installed in " << folder
                         << " (scripts/setup installs qt6-translations-l10n)";
    }
    // Back to Qt's English for the other tests.
    void TearDown() override { QtDialogText::install("en"); }
};

TEST_F(QtDialogTextTest, TheFileDialogSpeaksJapaneseAndItsColumnsHoldTheirHeadings) {
    ASSERT_TRUE(QtDialogText::install("ja-JP"));
    OpenPanel panel;
    panel.chooseFiles = panel.chooseFolders = true;
    panel.folder = std::filesystem::temp_directory_path();
    const auto dialog = DesktopDialogs::makeOpenDialog(panel, nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->text().remove('&').startsWith("キャンセル")) << cancel->text().toStdString();
    EXPECT_NE(dialog->labelText(QFileDialog::LookIn), "Look in:");
    EXPECT_NE(dialog->labelText(QFileDialog::FileName), "File &name:");

    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(tree, nullptr);
    QHeaderView* header = tree->header();
    ASSERT_GE(header->count(), 4);
    EXPECT_NE(tree->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    for (int section = 0; section < header->count(); ++section) {
        const QString heading = tree->model()->headerData(section, Qt::Horizontal).toString();
        SCOPED_TRACE(heading.toStdString());
        EXPECT_GT(header->sectionSize(section), header->fontMetrics().horizontalAdvance(heading));
    }
    dialog->hide();
}

TEST_F(QtDialogTextTest, ALanguageQtHasNoTranslationsOfKeepsQtsEnglish) {
    EXPECT_FALSE(QtDialogText::install("tlh"));   // Klingon: no catalogue
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

} // namespace
} // namespace varnok::platform
