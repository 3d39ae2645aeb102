/*
 * Edits a list of steps, each a key, a text or a wait, that lives behind the steps_ binding; the
 * editor holds no copy of it. Adding or removing a step writes the list back and then rebuilds the
 * rows from it. A change inside a row goes through that row's own binding, which finds the step by
 * id and writes the list without a rebuild, so the control being edited stays in place. A
 * permission warning stands above the rows and follows both the list and the accessibility state.
 */
#include "key-controls/AfterStepsEditor.h"

#include "keyboard/RecordingClaims.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "key-controls/KeyRecorder.h"
#include "keyboard/Accessibility.h"
#include "look/ActionButton.h"
#include "look/DiscardLater.h"
#include "look/FocusRing.h"
#include "look/GrowingText.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

std::string AfterStepsEditor::defaultNote() {
    return L("アプリが前に出たあとに、上から順にキーを押し、文字を貼り付けます。文字の {日時:yyyy-MM-dd HH:mm} "
             "は、その時の日時になります。");
}

std::string AfterStepsEditor::waitLabel(double seconds) {
    // Below one second the label has one decimal, rounded: 0.3 gives "0.3 秒". From one second on
    // the fraction is cut off, so 2.7 is labelled with 2.
    if (seconds < 1) {
        std::string t = L("%.1f 秒");
        const auto at = t.find("%.1f");
        // The number is put into the translated pattern by hand; a translation without the
        // placeholder is returned as it stands.
        if (at != std::string::npos) t.replace(at, 4, formatNumber(std::round(seconds * 10) / 10, 1));
        return t;
    }
    return L("%@ 秒", formatNumber(std::trunc(seconds), 0));
}

AfterStepsEditor::AfterStepsEditor(const PaneServices& services, Binding<std::vector<AfterStep>> steps,
                                   std::string note, QWidget* parent)
    : QWidget(parent), services_(services), platform_(services.platform), steps_(std::move(steps)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* noteLabel = new ThemeLabel(note, UIType::note(), Theme::sub, this);
    noteLabel->setWordWrap(true);
    column->addWidget(noteLabel);

    permission_ = new QWidget(this);
    auto* permissionRow = new QHBoxLayout(permission_);
    permissionRow->setContentsMargins(0, 0, 0, 0);
    permissionRow->setSpacing(6);
    auto* warnIcon = new MIcon("warning", 16, true, 400, permission_);
    warnIcon->setColor(Theme::warn.now());
    permissionRow->addWidget(warnIcon);
    auto* warnText =
        new ThemeLabel(L("アクセシビリティの許可がないため、まだ動きません。"), UIType::note(), Theme::warn, permission_);
    warnText->setWordWrap(true);
    permissionRow->addWidget(warnText, 1);
    // Asks for the permission and also opens the system settings; either part is skipped when the
    // platform does not provide its service.
    permissionRow->addWidget(new ActionButton(L("許可する"), ActionKind::small, [this] {
        if (platform_.permissions) Accessibility::ask(*platform_.permissions);
        if (platform_.workspace) Accessibility::openSettings(*platform_.workspace);
    }, permission_));
    column->addWidget(permission_);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    column->addLayout(rowsLayout_);

    auto* adds = new QHBoxLayout;
    adds->setSpacing(8);
    for (const auto& [kind, name] : EnumCases<AfterStep::Kind>::cases) {
        // The structured binding is copied into k, since the handler runs long after the loop and
        // clang 14 cannot capture kind directly.
        auto* b = new ActionButton("add_circle", L("%@を追加", label(kind)), ActionKind::sub,
                                   [this, k = kind] { add(k); }, this);
        adds->addWidget(b);
        addButtons_.push_back(b);
    }
    adds->addStretch(1);
    column->addLayout(adds);

    // Permission can be granted or withdrawn while the editor is open; the warning then changes
    // without touching the rows.
    watches_.push_back(services_.axTrusted().observe([this] { refreshPermission(); }));
    // Last, because it fills rowsLayout_ and sets the visibility of permission_, which must both
    // exist by now.
    rebuild();
}

void AfterStepsEditor::add(AfterStep::Kind kind) {
    auto list = steps_.get();
    // Every kind starts with the same values: no key, empty text and 0.3 seconds. The row shows
    // only the value that its kind uses.
    list.push_back(AfterStep::make(kind, std::nullopt, "", 0.3));
    steps_.set(list);
    // After set(), since the rows are made from what the binding returns.
    rebuild();
}

// Called from the delete button inside the row that is about to go. An id that is no longer in the
// list removes nothing.
void AfterStepsEditor::remove(const Uuid& id) {
    auto list = steps_.get();
    std::erase_if(list, [&id](const AfterStep& s) { return s.id == id; });
    steps_.set(list);
    rebuild();
}

// Asks for the explicit flag, so the answer does not depend on the editor itself being on screen.
bool AfterStepsEditor::showsPermissionRow() const { return !permission_->isHidden(); }

void AfterStepsEditor::refreshPermission() {
    // The warning needs both conditions: at least one step and no permission. An empty list hides
    // it, as there is nothing that could fail to run.
    permission_->setVisible(!steps_.get().empty() && !services_.axTrusted().get());
}

void AfterStepsEditor::rebuild() {
    // The click that led here may come from a button in one of these rows, so they are handed to
    // discardLater() rather than deleted on the spot.
    for (QWidget* w : rowWidgets_) discardLater(w, this);
    rowWidgets_.clear();
    // Each row reads and writes its own step through the binding, found by id.
    auto stepBinding = [this](Uuid id) {
        // The id is captured by value and looked up at each read, so adding or removing other
        // steps cannot make a row point at the wrong one.
        auto find = [this, id]() -> AfterStep {
            for (const AfterStep& s : steps_.get())
                if (s.id == id) return s;
            // A control may still ask after its step has left the list; it then gets a default
            // step.
            return {};
        };
        // Reads the current list, changes the step with this id and stores the whole list, so
        // edits made through other rows are kept. The change runs before write returns, which lets
        // callers capture their new value by reference. With an unknown id the list is stored
        // unchanged.
        auto write = [this, id](const std::function<void(AfterStep&)>& change) {
            auto list = steps_.get();
            for (AfterStep& s : list)
                if (s.id == id) change(s);
            steps_.set(list);
        };
        return std::pair{find, write};
    };
    for (const AfterStep& step : steps_.get()) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* kindLabel = new ThemeLabel(label(step.kind), UIType::note(), Theme::sub, row);
        kindLabel->setFixedWidth(36);
        line->addWidget(kindLabel, 0, Qt::AlignTop);
        // Named apart: clang 14 lets no lambda capture a structured binding.
        const auto bound = stepBinding(step.id);
        const auto& find = bound.first;
        const auto& write = bound.second;
        switch (step.kind) {
        case AfterStep::Kind::key: {
            Binding<std::optional<KeyCombo>> key{[find] { return find().key; },
                                                 [write](const std::optional<KeyCombo>& k) {
                                                     write([&k](AfterStep& s) { s.key = k; });
                                                 }};
            line->addWidget(new KeyRecorder(services_.recordingClaims(), platform_.eventTaps, key, false, row), 0, Qt::AlignTop);
            break;
        }
        case AfterStep::Kind::text: {
            auto* text = new GrowingText(1, 4, row);
            text->setPlainText(QString::fromStdString(step.text));
            text->setPlaceholderText(QString::fromStdString(L("貼り付ける文字")));
            text->setAccessibleName(QString::fromStdString(L("貼り付ける文字")));
            // Connected after the text is filled in, so building the row does not write the step
            // back. With the field as context, the connection ends when the field does.
            QObject::connect(text, &QPlainTextEdit::textChanged, text, [text, write] {
                const std::string now = text->toPlainText().toStdString();
                write([&now](AfterStep& s) { s.text = now; });
            });
            line->addWidget(text, 1, Qt::AlignTop);
            inputFocusRing(text);
            break;
        }
        case AfterStep::Kind::wait: {
            std::vector<std::pair<double, std::string>> options;
            for (double w : waits) options.emplace_back(w, waitLabel(w));
            Binding<double> seconds{[find] { return find().seconds; },
                                    [write](const double& v) { write([v](AfterStep& s) { s.seconds = v; }); }};
            line->addWidget(new SegmentedChoice<double>(std::move(options), seconds, row), 0, Qt::AlignTop);
            break;
        }
        }
        // A text field takes the row's width, as the sheet's other fields do; the others keep
        // their own sizes and the space after them.
        if (step.kind != AfterStep::Kind::text) line->addStretch(1);
        // The step's id is copied because the loop's reference does not outlive this function. The
        // call needs this->, since the local button has the same name as the method.
        auto* remove = new ActionButton("delete", "", ActionKind::ghost, [this, id = step.id] { this->remove(id); }, row);
        remove->setToolTip(QString::fromStdString(L("この手を削除")));
        remove->setAccessibleName(QString::fromStdString(L("この手を削除")));
        line->addWidget(remove, 0, Qt::AlignTop);
        rowsLayout_->addWidget(row);
        rowWidgets_.push_back(row);
    }
    // Adding the first step or removing the last one changes whether the warning applies, so it is
    // checked after every rebuild.
    refreshPermission();
}

} // namespace varnok
