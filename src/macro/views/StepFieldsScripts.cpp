// The fields of the shell, AppleScript and the file operations.
#include "macro/views/StepFieldsBuild.h"

#include "base/L10n.h"
#include "look/GrowingText.h"
#include "look/ThemeLabel.h"
#include "macro/MacroKinds.h"

#include <QVBoxLayout>

namespace varnok {

using FK = MacroStep::Kind;

// The command is kept in the text member and the output's variable in the shared variable field,
// the same places appleScriptFields uses.
void StepFieldsBuild::shellFields() {
    column->setSpacing(6);
    auto* script = textField(L("コマンド（例: date +%Y%m）"), 6, &MacroStep::text);
    script->setFont(scriptFont());
    // Set apart from the placeholder, which is a long example and would make a poor name for a
    // screen reader.
    script->setAccessibleName(QString::fromStdString(L("シェルのコマンド")));
    column->addWidget(script);
    column->addLayout(varField(L("出力を入れる変数（なくてもよい）")));
    column->addWidget(note(L("zsh で動かします。{変数} は引用符で包んで渡します。30 秒で止め、0 以外で終わったら止まります。")));
}

// Built like shellFields but with more room: 14 lines against 6, and a minimum of 2 instead of the
// default 1.
void StepFieldsBuild::appleScriptFields() {
    column->setSpacing(6);
    auto* script = textField(L("AppleScript（例: tell application \"Finder\" to get name of front window）"), 14,
                             &MacroStep::text, 2);
    script->setFont(scriptFont());
    script->setAccessibleName(QStringLiteral("AppleScript"));
    column->addWidget(script);
    column->addLayout(varField(L("結果を入れる変数（なくてもよい）")));
    column->addWidget(note(L("osascript で動かします。{変数} は AppleScript の文字列（\"…\"）にして埋めます。2分で止め、エラーで終わったら止まります。ほかのアプリを操作するときは、初回に macOS の許可を聞かれます。")));
}

// Two members serve all the modes: path is bound to makeRow and targetRow, dest to destRow and
// renameField. The refresher must therefore never show both controls of a pair, as they would edit
// the same value.
void StepFieldsBuild::fileOpFields() {
    column->setSpacing(8);
    using M = MacroFiles::Mode;
    column->addWidget(tilesMode(optionsOf<M>(), 3));
    auto* makeRow = new QWidget(parent());
    makeRow->setLayout(pathRow(L("作るフォルダの場所（例: ~/経理/{日時:yyyy-MM}）"), &MacroStep::path, true, false));
    auto* targetRow = new QWidget(parent());
    targetRow->setLayout(pathRow(L("対象のファイル・フォルダ"), &MacroStep::path, true, true));
    auto* destRow = new QWidget(parent());
    destRow->setLayout(pathRow(L("先のフォルダ"), &MacroStep::dest, true, false));
    auto* renameField = plainField(L("新しい名前（{日時:yyyy-MM-dd} も使えます）"), &MacroStep::dest);
    auto* makeNote = note(L("途中のフォルダもまとめて作ります。もうあれば何もしません。"));
    auto* trashNote = note(L("Finder のゴミ箱に入れます（元に戻せます）。"));
    auto* otherNote = note(L("先に同じ名前があるときは、上書きせずに止まります。"));
    // The casts give the braced list a single element type, which the loop needs. The order here
    // is the order in the column.
    for (QWidget* w : {static_cast<QWidget*>(makeRow), targetRow, destRow, static_cast<QWidget*>(renameField),
                       static_cast<QWidget*>(makeNote), static_cast<QWidget*>(trashNote), static_cast<QWidget*>(otherNote)})
        column->addWidget(w);
    // The widget pointers are captured by value, since the refresher runs after these locals are
    // gone.
    refresher([=](const MacroStep& st, const StepRoot&) {
        const M m = MacroFiles::mode(st);
        // makeRow and targetRow have opposite tests, so exactly one path row shows. For rename,
        // the result is targetRow, renameField and otherNote; for trash, targetRow and trashNote.
        makeRow->setVisible(m == M::mkdir);
        targetRow->setVisible(m != M::mkdir);
        destRow->setVisible(m == M::move || m == M::copy);
        renameField->setVisible(m == M::rename);
        makeNote->setVisible(m == M::mkdir);
        trashNote->setVisible(m == M::trash);
        otherNote->setVisible(m == M::move || m == M::copy || m == M::rename);
    });
}

} // namespace varnok
