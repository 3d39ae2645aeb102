// The fields of the flow: waits, conditions, branches, repeats, other macros and the questions.
#include "macro/views/StepFieldsBuild.h"

#include "base/L10n.h"
#include "look/GrowingText.h"
#include "look/SegmentedChoice.h"
#include "look/Stepper.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "macro/StepChoices.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListContext.h"
#include "macro/views/StepLook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

using FK = MacroStep::Kind;

// Makes the choice for the step's seconds, shared by waitFields and waitForFields. The control
// keeps no value of its own here: its binding reads the shown step and sends a choice through
// edit, and the refresher redraws it when the step changes. The lambdas hold this, so the builder
// must live as long as the controls and refreshers made here.
void StepFieldsBuild::wait(const std::vector<double>& values, bool under1) {
    std::vector<std::pair<double, std::string>> options;
    for (double v : values) options.emplace_back(v, under1 ? StepChoices::waitLabel(v) : StepChoices::secondsLabel(v));
    auto* c = new SegmentedChoice<double>(
        std::move(options),
        Binding<double>{[this] { return card.shown().seconds; },
                        [this](const double& v) { edit([&](MacroStep& st) { st.seconds = v; }); }},
        parent());
    // Seven values do not fit a narrow editor on one row; a value is never cut.
    c->wrapRows();
    refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
    // The two uses differ in labels and place: under1 takes waitLabel and stands alone, while the
    // other takes secondsLabel and shares a row with the label for the longest wait.
    if (under1) {
        column->addWidget(c, 0, Qt::AlignLeft);
        return;
    }
    auto* row = fieldRow(8);
    // Beside the first row of values, whatever number of rows they take.
    auto* most = new ThemeLabel(L("最大"), UIType::body(), Theme::ink, parent());
    most->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    most->setMinimumHeight(32);
    row->addWidget(most, 0, Qt::AlignTop);
    row->addWidget(c, 1);
    column->addLayout(row);
}

void StepFieldsBuild::waitFields() {
    wait({0.1, 0.3, 0.5, 1, 2, 3, 5}, true);
}

// Builds one check box for each offered Mac, then the two branches. The boxes cannot be made once
// and for all, as the offered names depend on both the known Macs and the step's own list, so the
// refresher makes them.
void StepFieldsBuild::ifMacFields() {
    column->addWidget(new ThemeLabel(L("Mac の名前が、次のどれかのとき"), UIType::note(), Theme::sub, parent()));
    auto* boxes = new QWidget(parent());
    auto* row = fieldRow(16);
    boxes->setLayout(row);
    column->addWidget(boxes);
    // Held by shared pointers because the refresher needs them from one run to the next, after
    // this method has returned. Both follow the order of offered, so one index serves the name and
    // its box.
    auto shown = std::make_shared<std::vector<std::string>>();
    auto checks = std::make_shared<std::vector<QCheckBox*>>();
    refresher([this, boxes, row, shown, checks](const MacroStep& st, const StepRoot&) {
        const std::vector<std::string> known = s.knownMacs ? s.knownMacs() : std::vector<std::string>{};
        const std::vector<std::string> offered = StepChoices::offeredMacs(known, st.macs);
        // Boxes are remade only when the names differ; a change of the ticks alone goes to the
        // loop below and keeps the widgets.
        if (offered != *shown) {
            for (QCheckBox* c : *checks) {
                c->hide();
                // deleteLater waits for the event loop, so a box that is still delivering its
                // click is not destroyed under it; hiding it first takes it out of sight until
                // then.
                c->deleteLater();
            }
            // The layout's items go as well, the trailing stretch included, or the new boxes would
            // be laid out after the old stretch.
            checks->clear();
            while (row->count() > 0) delete row->takeAt(0);
            *shown = offered;
            for (const std::string& name : offered) {
                // Only the caption marks this Mac. The handler below captures the plain name,
                // which is what the step stores.
                const std::string text = name == s.machine ? name + L("（この Mac）") : name;
                auto* c = new ThemeCheckBox(text, boxes);
                // Qt turns a letter after "&" in a button's text into a shortcut, and a Mac's name
                // may hold one. Cleared after the constructor has set the text.
                c->setShortcut(QKeySequence());
                c->setFont(UIType::body());
                // clicked comes from the user only, while setChecked emits toggled. So the refresh
                // below can tick boxes without writing to the step.
                QObject::connect(c, &QCheckBox::clicked, c, [this, name](bool on) {
                    edit([&](MacroStep& x) { x.macs = StepChoices::toggledMac(x.macs, name, on); });
                });
                row->addWidget(c);
                checks->push_back(c);
            }
            row->addStretch(1);
        }
        for (std::size_t i = 0; i < offered.size(); ++i) {
            const bool on = std::find(st.macs.begin(), st.macs.end(), offered[i]) != st.macs.end();
            if ((*checks)[i]->isChecked() != on) (*checks)[i]->setChecked(on);
        }
    });
    const std::string machine = s.machine;
    // The two predicates are opposites over the same list and machine name, so for a given step
    // exactly one branch is noted.
    column->addWidget(branch(L("当てはまるとき"), 0, [machine](const MacroStep& st) { return macsMatch(st.macs, machine); }));
    column->addWidget(branch(L("当てはまらないとき"), 1, [machine](const MacroStep& st) { return !macsMatch(st.macs, machine); }));
}

// Uses the same condition builder as waitForFields, with the conditions offered for this kind. The
// branches get an empty predicate, unlike those of ifMacFields, which can tell from the step alone
// which side applies.
void StepFieldsBuild::ifThenFields() {
    condition(column, StepChoices::offeredConditions(FK::ifThen));
    column->addWidget(branch(L("当てはまるとき"), 0, {}));
    column->addWidget(branch(L("当てはまらないとき"), 1, {}));
}

// The condition comes first, then the longest time to wait for it. The time goes to the same
// seconds member that waitFields writes.
void StepFieldsBuild::waitForFields() {
    column->setSpacing(8);
    condition(column, StepChoices::offeredConditions(FK::waitFor));
    wait({3, 5, 10, 20, 30, 60}, false);
    column->addWidget(note(L("そろったらすぐ次へ進みます。そろわないまま時間が来たら止まります（「うまくいかなくても次へ進む」にすると続けます）。")));
}

// Builds both parts at once and lets the refresher show one, so a change of mode remakes no
// control. The nested list below them serves both modes as branch 0.
void StepFieldsBuild::repeatStepsFields() {
    column->addWidget(segmentedMode({{"times", L("回数を決める")}, {"lines", L("変数の1行ずつ")}}), 0, Qt::AlignLeft);
    auto* lines = new QWidget(parent());
    auto* l = new QVBoxLayout(lines);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addLayout(varField(L("1行ずつ使う変数")));
    l->addWidget(stepNote(L("空の行は飛ばします。その行は {行}、何回目かは {回目} で使えます。"), lines));
    auto* times = new QWidget(parent());
    auto* t = new QVBoxLayout(times);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(6);
    auto* count = stepper("%@ 回", &MacroStep::count, 1, 100, 1);
    t->addLayout(count);
    count->addStretch(1);
    t->addWidget(stepNote(L("何回目かは {回目} で使えます。"), times));
    // Built inside the parts, yet created against the fields: move them under their part.
    column->addWidget(lines);
    column->addWidget(times);
    refresher([lines, times](const MacroStep& st, const StepRoot&) {
        // Anything but "lines", an empty mode included, shows the count. isHidden is asked rather
        // than isVisible, which is also false while a parent is hidden and would cause needless
        // calls.
        const bool byLine = st.mode == "lines";
        if (lines->isHidden() == byLine) lines->setVisible(byLine);
        if (times->isHidden() != byLine) times->setVisible(!byLine);
    });
    column->addWidget(branch(L("繰り返す手順"), 0, {}));
}

// Offers the macros by name but stores an id: rows holds the id and name behind each entry of the
// picker, at the same index.
void StepFieldsBuild::callMacroFields() {
    column->setSpacing(6);
    auto* picker = new QComboBox(parent());
    picker->setAccessibleName(QString::fromStdString(L("動かすマクロ")));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(picker, 0, Qt::AlignLeft);
    auto rows = std::make_shared<std::vector<std::pair<std::optional<Uuid>, std::string>>>();
    QObject::connect(picker, &QComboBox::activated, picker, [this, rows](int i) {
        // Guards the lookup, as Qt uses -1 for no entry.
        if (i < 0 || std::size_t(i) >= rows->size()) return;
        const std::optional<Uuid> chosen = (*rows)[std::size_t(i)].first;
        // The change captures a local by reference, here and in the other handlers, so edit has to
        // run it before returning.
        edit([&](MacroStep& st) { st.macro = chosen; });
    });
    refresher([this, picker, rows](const MacroStep& st, const StepRoot&) {
        const MacroModel* m = card.context().model();
        // Stands in for the list when there is no model, so the rows are still computed.
        static const MacroSeries none;
        auto now = StepChoices::callMacroRows(m ? m->macros.get() : none, card.context().macro);
        // Refilling happens only when an id or a name differs, so an ordinary refresh leaves the
        // picker's entries alone.
        if (now != *rows) {
            *rows = std::move(now);
            const QSignalBlocker quiet(picker);
            picker->clear();
            for (const auto& r : *rows) picker->addItem(QString::fromStdString(r.second));
        }
        // Stays -1 when the stored id is in no row, which leaves the picker without a selection
        // instead of showing another macro. An unset macro matches only a row whose id is unset
        // too.
        int at = -1;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if ((*rows)[i].first == st.macro) at = int(i);
        // Needed after a refill as well: the first addItem makes entry 0 current, whatever the
        // step holds.
        if (picker->currentIndex() != at) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(at);
        }
    });
    column->addWidget(note(L("そのマクロの手順を、ここで動かします。変数は同じものを使います。")));
}

// The question goes to the text member, which confirmFields and notifyFields also use, and the
// answer's variable to the shared variable field.
void StepFieldsBuild::askFields() {
    column->setSpacing(6);
    column->addWidget(textField(L("たずねる文（例: 何月分ですか？）"), 2, &MacroStep::text));
    column->addLayout(varField(L("答えを入れる変数")));
    column->addWidget(note(L("動かしたときに入力の窓を出します。「キャンセル」を押すと、そこでやめます。")));
}

void StepFieldsBuild::confirmFields() {
    column->setSpacing(6);
    column->addWidget(textField(L("たずねる文（例: 送信してよいですか？）"), 2, &MacroStep::text));
    column->addWidget(note(L("「続ける」と「やめる」を出します。「やめる」を押すと、そこでやめます（失敗にはしません）。")));
}

void StepFieldsBuild::notifyFields() {
    column->setSpacing(6);
    column->addWidget(textField(L("知らせる文（{変数} も使えます）"), 2, &MacroStep::text));
    column->addWidget(note(L("画面の右上に3秒出します。")));
}

} // namespace varnok
