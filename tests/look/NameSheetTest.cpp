// The name sheet: what counts as blank, the trimming of the saved name, and the keys.

#include "look/ActionButton.h"
#include "look/NameSheet.h"

#include "LookFixture.h"
#include "support/SheetChecks.h"

#include <QLineEdit>
#include <QTest>

#include <optional>
#include <vector>

namespace varnok::looktest {
namespace {

using NameSheetTest = LookTest;

TEST_F(NameSheetTest, BlankNamesKeepSaveAndReturnOff) {
    const struct {
        std::string typed;
        std::optional<std::string> saved;   // none: save stays off
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t \t", std::nullopt},
        {"\u3000\u3000", std::nullopt},
        {" \u00A0\u2003", std::nullopt},
        {"  新しい 名前\u3000", "新しい 名前"},
        {"\tA\tB\t", "A\tB"},
        // Line breaks are not spaces: they stay, and make the name not blank.
        {"\n", "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> saves;
        NameSheet sheet("パレットを追加", "", [&](const std::string& n) { saves.push_back(n); });
        sheet.field()->setText(QString::fromStdString(c.typed));
        EXPECT_EQ(sheet.saveButton()->isEnabled(), c.saved.has_value()) << c.typed;
        QTest::keyClick(&sheet, Qt::Key_Return);
        if (!c.saved) sheet.saveButton()->click();
        if (c.saved) {
            EXPECT_EQ(saves, std::vector<std::string>{*c.saved}) << c.typed;
            EXPECT_EQ(sheet.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(saves.empty()) << c.typed;
        }
    }
}

TEST_F(NameSheetTest, ARenameStartsFilledAndEscapeNeverSaves) {
    std::vector<std::string> saves;
    NameSheet sheet("マクロの名前を変更", "月次の提出", [&](const std::string& n) { saves.push_back(n); });
    EXPECT_EQ(sheet.title(), "マクロの名前を変更");
    EXPECT_EQ(sheet.name(), "月次の提出");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_EQ(sheet.field()->placeholderText().toStdString(), "名前");
    EXPECT_EQ(sheet.field()->accessibleName().toStdString(), "名前");
    EXPECT_EQ(sheet.width(), NameSheet::sheetWidth);
    sheet.field()->setText("別の名前");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    sheet.cancelButton()->click();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);

    NameSheet unchanged("マクロの名前を変更", "月次の提出", [&](const std::string& n) { saves.push_back(n); });
    QTest::keyClick(&unchanged, Qt::Key_Return);
    EXPECT_EQ(saves, std::vector<std::string>{"月次の提出"});
}

// A sheet of the window it opens over: modal to it, titled as it is, close only.
TEST_F(NameSheetTest, ItIsASheetOfItsWindow) {
    QWidget window;
    window.setWindowTitle("Varnok");
    NameSheet sheet("パレットを追加", "", [](const std::string&) {}, &window);
    testing::expectSheet(sheet, &window);
    NameSheet loose("パレットを追加", "", [](const std::string&) {});
    testing::expectSheet(loose, nullptr);
}

} // namespace
} // namespace varnok::looktest
