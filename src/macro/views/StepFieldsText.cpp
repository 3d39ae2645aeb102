// The fields of the keys and texts: a key, typed text, a menu item, the variables and the clipboard.
#include "macro/views/StepFieldsBuild.h"

#include "base/L10n.h"
#include "key-controls/KeyRecorder.h"
#include "look/FocusRing.h"
#include "look/GrowingText.h"
#include "look/MenuPathField.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroKinds.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListContext.h"
#include "macro/views/StepLook.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varnok {

using FK = MacroStep::Kind;

// The recorder needs the pane's recording claims, so without a pane the step gets no control here
// and its key stays as stored. The key is an optional, and an empty one is written like any other
// value.
void StepFieldsBuild::keyFields() {
    if (const auto& pane = card.context().pane) {
        auto* recorder = new KeyRecorder(pane->recordingClaims(), s.taps,
                                         Binding<std::optional<KeyCombo>>{[this] { return card.shown().key; },
                                                                          [this](const std::optional<KeyCombo>& k) {
                                                                              edit([&](MacroStep& st) { st.key = k; });
                                                                          }},
                                         false, parent());
        refresher([recorder](const MacroStep&, const StepRoot&) { recorder->refresh(); });
        column->addWidget(recorder, 0, Qt::AlignLeft);
    }
}

void StepFieldsBuild::textFields() {
    column->setSpacing(6);
    column->addWidget(textField(L("入れる文字"), 6, &MacroStep::text));
    column->addWidget(new ThemeLabel(L("クリップボードで貼り付けます（元の中身に戻します）。{日時:yyyy-MM-dd} は、動かしたときの日時になります。"),
                                     UIType::note(), Theme::sub, parent()));
    // Reaches the label through the layout because it was added without a name. The cast holds
    // only while that label is the column's last item, so nothing may be added between the two
    // statements.
    static_cast<ThemeLabel*>(column->itemAt(column->count() - 1)->widget())->setWordWrap(true);
}

// Prefers the editor handed in by the services and falls back to a single line of text. The
// fallback serves three cases: no factory, no pane, or a factory that returns null. Both ways
// write the menu member.
void StepFieldsBuild::menuFields() {
    MenuPathField* editor = nullptr;
    if (s.menuEditor && card.context().pane)
        editor = s.menuEditor(*card.context().pane,
                              Binding<std::vector<std::string>>{
                                  [this] { return card.shown().menu; },
                                  [this](const std::vector<std::string>& v) { edit([&](MacroStep& st) { st.menu = v; }); }},
                              parent());
    if (editor) {
        editor->standOnSurface();
        refresher([editor](const MacroStep&, const StepRoot&) { editor->refresh(); });
        column->addWidget(editor);
        return;
    }
    // Without the remap feature's editor: the path as one line, items apart by " > ".
    auto* field = stepLine(L("メニューの項目（例: ファイル > 書き出す）"), parent());
    inputFocusRing(field);
    QObject::connect(field, &QLineEdit::textEdited, field, [this](const QString& text) {
        std::vector<std::string> items;
        // Blank parts are dropped, so a path still being typed stores no empty item: "ファイル >"
        // gives one item, and "ファイル > 書き出す" gives two.
        for (const QString& part : text.split(QStringLiteral(">"))) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty()) items.push_back(trimmed.toStdString());
        }
        edit([&](MacroStep& st) { st.menu = items; });
    });
    refresher([field](const MacroStep& st, const StepRoot&) {
        // While the user types, the field is left alone. After "ファイル >" the step holds only
        // "ファイル", and writing that back would take away the separator just typed.
        if (field->hasFocus()) return;
        std::string joined;
        // The separator goes before each item but the first, so an empty menu gives an empty line.
        for (const std::string& m : st.menu) joined += (joined.empty() ? "" : " > ") + m;
        setText(field, joined);
    });
    column->addWidget(field);
}

// The value goes to the text member and the target to the shared variable field.
void StepFieldsBuild::setVarFields() {
    column->setSpacing(6);
    column->addLayout(varField(L("入れる先の変数")));
    column->addWidget(textField(L("入れる文字（{ほかの変数}・{クリップボード}・{日時:yyyy-MM-dd} も使えます）"), 3, &MacroStep::text));
}

// All modes act on the same variable; only "replace" needs more, so its row is made at once and
// kept hidden for the others.
void StepFieldsBuild::editTextFields() {
    column->setSpacing(6);
    column->addLayout(varField(L("変える変数")));
    column->addWidget(segmentedMode(optionsOf<MacroVars::EditMode>()), 0, Qt::AlignLeft);
    auto* replace = new QWidget(parent());
    // find and replace are made against the fields, and this layout moves them under the row's
    // widget, which lets one setVisible cover both with the arrow.
    auto* row = fieldRow(6);
    replace->setLayout(row);
    // The replacement's longer hint takes the wider share, so that it shows whole in a narrow column.
    row->addWidget(plainField(L("探す文字"), &MacroStep::find), 2);
    row->addWidget(new ThemedIcon("arrow_forward", 16, false, Theme::sub, parent()));
    row->addWidget(plainField(L("置き換える文字（空なら消す）"), &MacroStep::replace), 3);
    column->addWidget(replace);
    refresher([replace](const MacroStep& st, const StepRoot&) {
        const bool on = st.mode == "replace";
        // Acts only when the state is wrong: hidden while on, or shown while off. Equal values
        // mean a change is due.
        if (replace->isHidden() == on) replace->setVisible(on);
    });
}

// The two directions use different members: "set" takes the text, "get" the variable. Both
// controls exist from the start, and a change of mode does not touch the value of the hidden one.
void StepFieldsBuild::clipboardFields() {
    column->setSpacing(6);
    column->addWidget(segmentedMode({{"set", L("クリップボードに入れる")}, {"get", L("クリップボードを変数に入れる")}}), 0, Qt::AlignLeft);
    auto* get = new QWidget(parent());
    // varField returns a bare layout, which cannot be hidden. Setting it on a widget moves its
    // controls there and gives the refresher something to hide.
    get->setLayout(varField(L("入れる先の変数")));
    auto* text = textField(L("クリップボードに入れる文字（{変数} も使えます）"), 3, &MacroStep::text);
    column->addWidget(get);
    column->addWidget(text);
    refresher([get, text](const MacroStep& st, const StepRoot&) {
        // An empty or unknown mode counts as "set", so one of the two controls is always shown.
        const bool isGet = st.mode == "get";
        if (get->isHidden() == isGet) get->setVisible(isGet);
        if (text->isHidden() != isGet) text->setVisible(!isGet);
    });
}

} // namespace varnok
