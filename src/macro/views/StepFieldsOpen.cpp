// The fields of the open steps: pages, a file, an application and Chrome's tabs.
#include "macro/views/StepFieldsBuild.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/FocusRing.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeLabel.h"
#include "macro/MacroKinds.h"
#include "macro/StepChoices.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepLook.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varnok {

using FK = MacroStep::Kind;

// Shows one row for each URL of the step. The refresher adds or drops rows at the end until the
// counts agree, then writes all the texts, so rows stand for positions and not for particular
// pages. The buttons change only the step, and the rows follow at the next refresh.
void StepFieldsBuild::openPagesFields() {
    column->setSpacing(8);
    auto* choice = new SegmentedChoice<bool>(
        {{false, L("今のウインドウにタブで")}, {true, L("新しいウインドウで")}},
        Binding<bool>{[this] { return card.shown().newWindow; },
                      [this](const bool& v) { edit([&](MacroStep& st) { st.newWindow = v; }); }},
        parent());
    choice->wrapRows();
    refresher([choice](const MacroStep&, const StepRoot&) { choice->refresh(); });
    column->addWidget(choice, 0, Qt::AlignLeft);
    auto* rows = new QWidget(parent());
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    column->addWidget(rows);
    // Shared with the refresher, which finds here the rows it made in earlier runs.
    auto fields = std::make_shared<std::vector<QLineEdit*>>();
    refresher([this, rows, rowsLayout, fields](const MacroStep& st, const StepRoot&) {
        while (fields->size() < st.urls.size()) {
            // The position is captured by value and stays right for the row's whole life, since
            // rows come and go only at the end.
            const std::size_t i = fields->size();
            auto* line = new QWidget(rows);
            auto* r = fieldRow(6);
            line->setLayout(r);
            auto* field = stepLine("https://", line);
            field->setAccessibleName(QString::fromStdString(L("ページの URL %@", std::to_string(i + 1))));
            inputFocusRing(field);
            // textEdited fires for typing and not for a text set by code, so filling the fields in
            // the loop below writes nothing back.
            QObject::connect(field, &QLineEdit::textEdited, field, [this, i](const QString& text) {
                const std::string v = text.toStdString();
                edit([&](MacroStep& x) {
                    // The step may have lost pages since this row was made, so a position past the
                    // end is ignored.
                    if (i < x.urls.size()) x.urls[i] = v;
                });
            });
            r->addWidget(field, 1);
            auto* remove = new ActionButton("close", "", ActionKind::ghost, [this, i] {
                edit([&](MacroStep& x) {
                    // Takes out the URL, not this row. With pages a, b and c, removing the second
                    // leaves a and c: the third row is dropped and the second now shows c.
                    if (i < x.urls.size()) x.urls.erase(x.urls.begin() + std::ptrdiff_t(i));
                });
            }, line);
            remove->setToolTip(QString::fromStdString(L("このページを外す")));
            remove->setAccessibleName(QString::fromStdString(L("このページを外す")));
            r->addWidget(remove);
            rowsLayout->addWidget(line);
            fields->push_back(field);
        }
        while (fields->size() > st.urls.size()) {
            // Each field was made inside its line, so its parent is the whole row, the remove
            // button included.
            QWidget* line = fields->back()->parentWidget();
            fields->pop_back();
            line->hide();
            // The row may hold the very button whose click led here, so it is destroyed only once
            // control is back in the event loop.
            line->deleteLater();
        }
        for (std::size_t i = 0; i < st.urls.size(); ++i) setText((*fields)[i], st.urls[i]);
    });
    // Appends an empty URL, and the refresher answers with an empty row.
    column->addWidget(new ActionButton("add", L("ページを追加"), ActionKind::raisedSmall,
                                       [this] { edit([](MacroStep& st) { st.urls.emplace_back(); }); }, parent()),
                      0, Qt::AlignLeft);
    column->addWidget(note(L("Chrome で開きます。新しいウインドウのときは、1枚目のタブを選んだ状態で開きます。")));
}

void StepFieldsBuild::openFileFields() {
    column->setSpacing(6);
    file(column);
}

// The chooser itself comes from app, which the application conditions use too; only the row is
// made here.
void StepFieldsBuild::openAppFields() {
    auto* row = fieldRow(10);
    app(row);
    column->addLayout(row);
}

// Builds the parts of all modes once and lets the refresher choose among them.
void StepFieldsBuild::chromeTabFields() {
    column->setSpacing(6);
    column->addWidget(tilesMode(optionsOf<MacroBrowser::Mode>(), 4));
    auto* focus = new QWidget(parent());
    // This local hides the builder's member f. parent() still returns the fields.
    auto* f = new QVBoxLayout(focus);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(6);
    auto* address = plainField(L("URL かその一部（例: mail.google.com）"), &MacroStep::text);
    // plainField makes its widget against the fields; adding it to this layout moves it under
    // focus, so it is hidden and shown with that part.
    f->addWidget(address);
    f->addWidget(stepNote(L("開いているタブの URL にこの文字が入っていれば、そのタブを前に出します。なければ、URL として新しいタブで開きます（同じページを2つ開かない）。"), focus));
    auto* close = note(L("Chrome の前のウインドウの、今のタブを閉じます。"));
    auto* var = new QWidget(parent());
    var->setLayout(varField(L("入れる先の変数")));
    column->addWidget(focus);
    column->addWidget(close);
    column->addWidget(var);
    column->addWidget(note(L("初めて動かすときに、Chrome を操作してよいかを macOS が聞きます。")));
    refresher([focus, close, var](const MacroStep& st, const StepRoot&) {
        // Asks shownMode instead of reading st.mode, so the parts follow the mode as StepChoices
        // gives it.
        const std::string m = StepChoices::shownMode(st);
        focus->setVisible(m == "focus");
        close->setVisible(m == "close");
        // Both modes that read from a tab put the result in a variable, so they share one field.
        var->setVisible(m == "url" || m == "title");
    });
}

} // namespace varnok
