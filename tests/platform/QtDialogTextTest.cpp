// Qt's own dialogs speak the language the program shows, and the file dialog's columns hold their
// texts in it. Needs Qt's Japanese translations (qt6-translations-l10n, which
// scripts/setup installs).

#include "platform/qt/DesktopDialogs.h"
#include "platform/qt/QtDialogText.h"

#include "PlatformApplication.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// The file list's sizes, kinds and dates are written in the program's language too, and the panel's
// message is the dialog's label, not its title; a panel naming no folder opens at home.
TEST_F(QtDialogTextTest, TheFileListsSizesAndDatesAreJapanese) {
    ASSERT_TRUE(QtDialogText::install("ja-JP"));
    const auto folder = std::filesystem::temp_directory_path() / "varnok-dialog-locale";
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "a.txt") << std::string(20, 'x'); }
    OpenPanel panel;
    panel.chooseFiles = true;
    panel.folder = folder;
    const auto dialog = DesktopDialogs::makeOpenDialog(panel, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    // The folder is read on Qt's own thread; each folder read is told by the file model.
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog->show();
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(tree, nullptr);
    auto listed = [&] {
        const QModelIndex root = tree->rootIndex();
        for (int r = 0; r < tree->model()->rowCount(root); ++r)
            if (tree->model()->index(r, 0, root).data().toString() == "a.txt") return tree->model()->index(r, 0, root);
        return QModelIndex();
    };
    QModelIndex file = listed();
    while (!file.isValid() && loaded.wait(10000)) file = listed();
    ASSERT_TRUE(file.isValid());
    auto shown = [&](int column) { return file.sibling(file.row(), column).data().toString(); };
    const QLocale ja("ja_JP");
    EXPECT_EQ(shown(1), ja.formattedDataSize(20)) << shown(1).toStdString();
    EXPECT_NE(ja.formattedDataSize(20), QLocale::c().formattedDataSize(20));
    const QDateTime modified = QFileInfo(QString::fromStdString((folder / "a.txt").string())).lastModified();
    EXPECT_EQ(shown(3), ja.toString(modified, QLocale::ShortFormat)) << shown(3).toStdString();
    // Once the folder is read its texts fit their columns.
    auto fits = [&] { return tree->header()->sectionSize(2) > tree->fontMetrics().horizontalAdvance(shown(2)); };
    while (!fits() && loaded.wait(10000)) {
    }
    for (int column : {1, 2, 3})
        EXPECT_GT(tree->header()->sectionSize(column), tree->fontMetrics().horizontalAdvance(shown(column))) << column;
    dialog->hide();
    std::filesystem::remove_all(folder);
}

// A panel's message is a line in the dialog, not its title; a save panel opens at home, an open
// panel too unless it names a folder.
TEST_F(QtDialogTextTest, APanelsMessageIsALineAndItOpensAtHome) {
    const std::string message = "ランチャー・キーの割り当て・パレット・マクロ・画像のクリックの画像を、1つのファイルにします。";
    SavePanel save;
    save.name = "Varnokの設定.varnokbackup";
    save.extensions = {"varnokbackup"};
    save.message = message;
    OpenPanel open;
    open.chooseFiles = true;
    open.message = "書き出した設定のファイルを選んでください。";
    for (const auto& dialog : {DesktopDialogs::makeSaveDialog(save, nullptr), DesktopDialogs::makeOpenDialog(open, nullptr)}) {
        const std::string said = dialog->acceptMode() == QFileDialog::AcceptSave ? message : open.message;
        auto* label = dialog->findChild<QLabel*>("varnokMessage");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), said);
        EXPECT_NE(dialog->windowTitle().toStdString(), said);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
    }
    open.folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(QDir(DesktopDialogs::makeOpenDialog(open, nullptr)->directory()).canonicalPath(),
              QDir(QString::fromStdString(open.folder.string())).canonicalPath());
}

TEST_F(QtDialogTextTest, ALanguageQtHasNoTranslationsOfKeepsQtsEnglish) {
    EXPECT_FALSE(QtDialogText::install("tlh"));   // Klingon: no catalogue
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

} // namespace
} // namespace varnok::platform
