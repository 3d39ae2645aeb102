/*
 * Builds the shared controls of a step's editor, from single text fields to nested lists and the
 * condition editor. Most controls come in two halves: a handler that passes the user's change
 * through edit() into the step, and a refresher, registered beside it, that puts the step's value
 * back into the control. Because a refresh must not count as a user's change, the handlers use
 * signals that only the user raises, or guard against the echo. Refreshers are collected through
 * sink, which condition() points elsewhere while it builds the part for the current kind.
 */
#include "macro/views/StepFieldsBuild.h"

#include "app/AppInfo.h"
#include "base/L10n.h"
#include "launcher/EntryEditing.h"
#include "links/ModelLinks.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/GrowingText.h"
#include "look/SegmentedChoice.h"
#include "look/Stepper.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroCond.h"
#include "macro/StepChoices.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepLook.h"
#include "palette/PaletteRunner.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace varnok {

namespace {

// The frame of a nested list: a title, an optional note and the list on the ground colour.
class BranchBox : public QWidget {
public:
    explicit BranchBox(QWidget* parent) : QWidget(parent) { themed_ = Theme::onChange([this] { update(); }); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        // The colour is looked up at each paint, so the update() on a theme change is enough to
        // recolour the box.
        p.fillPath(path, Theme::ground.now());
    }

private:
    // Held as long as the box lives, because the callback captures this.
    Subscription themed_;
};

} // namespace

QHBoxLayout* StepFieldsBuild::fieldRow(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QFont StepFieldsBuild::scriptFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(13);
    return f;
}

std::string StepFieldsBuild::expandedPath(const std::string& path, const std::filesystem::path& home) {
    return PaletteRunner::expand(path, home.string());
}

// The member pointer names the string the field both writes and shows, so one function serves any
// text member of a step. The other helpers that take a member work the same way.
GrowingText* StepFieldsBuild::textField(const std::string& placeholder, int lines, std::string MacroStep::*member, int minLines) {
    auto* t = new GrowingText(minLines, lines, parent());
    // It grows to its last line before it scrolls: no bar beside a short text.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setPlaceholderText(QString::fromStdString(placeholder));
    t->setAccessibleName(QString::fromStdString(placeholder));
    t->setFont(UIType::body());
    faintPlaceholder(t);
    inputFocusRing(t);
    // The field also says it changed when it is laid out again before it holds the step's text (a
    // new font): only a field once filled from the step writes back, or the text would be lost.
    auto filled = std::make_shared<bool>(false);
    // Unlike a line edit's textEdited, textChanged is also raised by changes made in code, which
    // is why this handler needs the filled flag and plainField does not.
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [this, t, member, filled] {
        if (!*filled) return;
        const std::string text = t->toPlainText().toStdString();
        edit([&](MacroStep& st) { st.*member = text; });
    });
    refresher([t, member, filled](const MacroStep& st, const StepRoot&) {
        // The flag is set only after the text is in, so a signal raised by this first fill still
        // finds it false and writes nothing.
        setText(t, st.*member);
        *filled = true;
    });
    return t;
}

QLineEdit* StepFieldsBuild::plainField(const std::string& placeholder, std::string MacroStep::*member) {
    auto* l = stepLine(placeholder, parent());
    inputFocusRing(l);
    // textEdited is raised by typing but not by setText, so the refresher can fill the field
    // without starting a write.
    QObject::connect(l, &QLineEdit::textEdited, l, [this, member](const QString& text) {
        const std::string v = text.toStdString();
        edit([&](MacroStep& st) { st.*member = v; });
    });
    refresher([l, member](const MacroStep& st, const StepRoot&) { setText(l, st.*member); });
    return l;
}

QHBoxLayout* StepFieldsBuild::varField(const std::string& placeholder) {
    auto* row = fieldRow(6);
    row->addWidget(new ThemedIcon("data_object", 16, false, Theme::sub, parent()));
    auto* field = plainField(placeholder, &MacroStep::varName);
    // Wide enough for the whole prompt, within the 240 it may take.
    const QMargins m = field->textMargins();
    // A prompt 150 wide with margins of 4 on each side asks for 150 + 4 + 4 + 16 = 174. One of 300
    // would ask for more than 240 and is held there, so the minimum never passes the maximum set
    // below.
    const int prompt = field->fontMetrics().horizontalAdvance(field->placeholderText()) + m.left() + m.right() + 16;
    field->setMinimumWidth(std::min(240, prompt));
    field->setMaximumWidth(240);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(field, 1);
    auto* names = new QToolButton(parent());
    names->setText(QString::fromStdString(L("使っている名前")));
    names->setAutoRaise(true);
    names->setPopupMode(QToolButton::InstantPopup);
    names->setAccessibleName(QString::fromStdString(L("使っている名前")));
    names->hide();
    row->addWidget(names);
    row->addStretch(1);
    // The names the menu was last filled with. The refresher keeps them between runs, so an
    // unchanged list leaves the menu alone, even while it is open.
    auto shown = std::make_shared<std::vector<std::string>>();
    refresher([this, names, shown](const MacroStep& st, const StepRoot& root) {
        std::vector<std::string> now = StepChoices::variableNames(root, st.varName);
        // isHidden() tells whether the button itself was hidden, while isVisible() would also be
        // false whenever a parent is not on screen. Hidden with two names on offer gives true !=
        // false, so the button is shown; hidden with none gives true != true, so it stays.
        if (names->isHidden() != now.empty()) names->setVisible(!now.empty());
        if (now == *shown) return;
        *shown = now;
        // A menu is a window of its own: made only once there are names to offer.
        QMenu* menu = names->menu();
        if (!menu) {
            menu = new QMenu(names);
            names->setMenu(menu);
        }
        // Clearing also deletes the old actions, which the menu owns, and their connections go
        // with them.
        menu->clear();
        for (const std::string& n : now) {
            // The item writes the name it carries: its text doubles "&".
            QAction* a = menu->addAction(literalMnemonic(n));
            a->setData(QString::fromStdString(n));
            // The name is captured by value, since the list it comes from is gone by the time an
            // item is chosen.
            QObject::connect(a, &QAction::triggered, menu, [this, n] { edit([&](MacroStep& x) { x.varName = n; }); });
        }
    });
    return row;
}

Binding<std::string> StepFieldsBuild::modeBinding() {
    // The choice controls get no step in their refresh() and read the mode only through this
    // getter. The card's shown() must therefore already return the new step when the refreshers
    // run, or the old mode stays marked.
    return {[this] { return StepChoices::shownMode(card.shown()); },
            [this](const std::string& v) { edit([&](MacroStep& st) { st.mode = v; }); }};
}

QWidget* StepFieldsBuild::segmentedMode(std::vector<std::pair<std::string, std::string>> options) {
    auto* c = new SegmentedChoice<std::string>(std::move(options), modeBinding(), parent());
    // In a narrow editor the modes go on to a second row rather than widen the card.
    c->wrapRows();
    refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
    return c;
}

QWidget* StepFieldsBuild::tilesMode(std::vector<std::pair<std::string, std::string>> options, int columns) {
    auto* c = new ChoiceTiles<std::string>(std::move(options), modeBinding(), columns, {}, {}, parent());
    refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
    return c;
}

QHBoxLayout* StepFieldsBuild::stepper(const std::string& format, int MacroStep::*member, int low, int high, int by) {
    auto* row = fieldRow(4);
    auto* value = new ThemeLabel("", UIType::monoDigits(UIType::body()), Theme::ink, parent());
    auto* step = new Stepper(
        // A value beyond the range (a captured one) stays until stepped back inside it.
        [this, member, high, by] { edit([&](MacroStep& st) {
            // With high 100 and by 10, 95 goes up to 100 and not 105. The test comes first because
            // min alone would pull a captured 250 down to 100 on a press of the up side.
            if (st.*member < high) st.*member = std::min(high, st.*member + by);
        }); },
        [this, member, low, by] { edit([&](MacroStep& st) {
            // With low 0 and by 10, 4 goes down to 0. A captured 250 goes to 240 even when high is
            // 100, so it returns to the range one step at a time.
            if (st.*member > low) st.*member = std::max(low, st.*member - by);
        }); },
        L(format, ""), parent());
    step->setAccessibleName(QString::fromStdString(L(format, "")));
    row->addWidget(value);
    row->addWidget(step);
    refresher([value, format, member](const MacroStep& st, const StepRoot&) {
        const std::string text = L(format, std::to_string(st.*member));
        if (value->text() != text) value->setText(text);
    });
    return row;
}

ThemeCheckBox* StepFieldsBuild::check(const std::string& text, std::function<bool(const MacroStep&)> on,
                     std::function<void(MacroStep&, bool)> set) {
    auto* c = new ThemeCheckBox(text, parent());
    // The box draws its text as written; a name's "&" makes no shortcut.
    c->setShortcut(QKeySequence());
    c->setFont(UIType::body());
    // clicked is raised by the user but not by setChecked, so the refresher below can set the box
    // without writing the step again.
    QObject::connect(c, &QCheckBox::clicked, c, [this, set](bool v) { edit([&](MacroStep& st) { set(st, v); }); });
    refresher([c, on](const MacroStep& st, const StepRoot&) {
        if (c->isChecked() != on(st)) c->setChecked(on(st));
    });
    return c;
}

QHBoxLayout* StepFieldsBuild::pathRow(const std::string& placeholder, std::string MacroStep::*member, bool folders, bool files) {
    auto* row = fieldRow(8);
    row->addWidget(plainField(placeholder, member), 1);
    row->addWidget(new ActionButton(L("選択…"), ActionKind::raised, [this, member, folders, files] { choosePath(member, folders, files, {}); },
                                    parent()));
    return row;
}

// Both flags and the extensions only shape the panel; whichever entry is chosen, its path ends up
// in the one member given. Typed text is stored as it stands, while a chosen path first goes
// through homeRelative.
void StepFieldsBuild::choosePath(std::string MacroStep::*member, bool folders, bool files, std::vector<std::string> extensions) {
    if (!s.dialogs) return;
    platform::OpenPanel panel;
    panel.chooseFiles = files;
    panel.chooseFolders = folders;
    panel.multiple = false;
    panel.extensions = std::move(extensions);
    const auto chosen = s.dialogs->open(panel);
    // No answer, or an empty one, leaves the step's path as it was.
    if (!chosen || chosen->empty()) return;
    const std::string stored = EntryEditing::homeRelative(chosen->front(), s.home);
    edit([&](MacroStep& st) { st.*member = stored; });
}

void StepFieldsBuild::file(QVBoxLayout* into) {
    auto* row = fieldRow(8);
    auto* field = stepLine(std::string(AppInfo::pathPlaceholder), parent());
    field->setAccessibleName(QString::fromStdString(L("開くファイル・フォルダの場所")));
    inputFocusRing(field);
    QObject::connect(field, &QLineEdit::textEdited, field, [this](const QString& text) {
        const std::string v = text.toStdString();
        edit([&](MacroStep& st) { st.path = v; });
    });
    refresher([field](const MacroStep& st, const StepRoot&) { setText(field, st.path); });
    row->addWidget(field, 1);
    // The panel offers files and folders alike, with no limit on extensions, since this step
    // member may hold either.
    row->addWidget(new ActionButton(L("選択…"), ActionKind::raised, [this] { choosePath(&MacroStep::path, true, true, {}); }, parent()));
    into->addLayout(row);
    auto* fine = note(L("~ で始まる場所は、Mac ごとのホームのフォルダになります。フォルダは Finder で開きます。"));
    auto* missing = new QWidget(parent());
    auto* m = fieldRow(6);
    missing->setLayout(m);
    m->addWidget(new ThemedIcon("warning", 16, true, Theme::warn, missing));
    m->addWidget(new ThemeLabel(L("この Mac には見つかりません"), UIType::note(), Theme::warn, missing));
    m->addStretch(1);
    into->addWidget(fine);
    into->addWidget(missing);
    refresher([this, fine, missing](const MacroStep& st, const StepRoot&) {
        // An empty path counts as found, so a new step shows the hint and not the warning.
        bool found = st.path.empty();
        if (!found) {
            std::error_code ec;
            // The error_code form returns false where the other would throw, so a place that
            // cannot be examined shows the warning. The disk is asked on every refresh, and a file
            // that appears or vanishes in between is noticed only at the next one.
            found = std::filesystem::exists(expandedPath(st.path, s.home), ec);
        }
        fine->setVisible(found);
        missing->setVisible(!found);
    });
}

void StepFieldsBuild::app(QHBoxLayout* row) {
    auto* icon = new AppIconView(nullptr, {}, 24, parent());
    auto* name = new ThemeLabel("", UIType::body(), Theme::ink, parent());
    row->addWidget(icon);
    row->addWidget(name);
    row->addWidget(new ActionButton(L("アプリを選択…"), ActionKind::raised, [this] {
        if (!s.apps) return;
        const auto chosen = s.apps->chooseApplication(L("選択"));
        if (!chosen) return;
        edit([&](MacroStep& st) {
            // Path and bundle ID change in the same edit, so the step is never written with the
            // path of one application and the ID of another.
            st.appPath = chosen->path;
            // An application without a bundle ID clears the old one instead of storing an empty
            // string, which would still count as a value in the optional.
            st.bundleID = chosen->bundleID.empty() ? std::nullopt : std::optional<std::string>(chosen->bundleID);
        });
    }, parent()));
    row->addStretch(1);
    refresher([icon, name](const MacroStep& st, const StepRoot&) {
        icon->setVisible(!st.appPath.empty());
        if (!st.appPath.empty() && icon->path() != st.appPath) icon->setPath(st.appPath);
        // The name decides the text and its colour, the path decides the icon: without a name the
        // label shows the prompt in the fainter colour.
        const std::string shown = st.appName();
        const std::string text = shown.empty() ? L("まだ選択していません") : shown;
        if (name->text() != text) name->setText(text);
        name->setColor(shown.empty() ? Theme::sub : Theme::ink);
    });
}

// Makes the titled box around one nested list. The noted test, which may be empty, says when the
// mark beside the title shows; without it the mark stays hidden and needs no refresher.
QWidget* StepFieldsBuild::branch(const std::string& title, int b, std::function<bool(const MacroStep&)> noted) {
    auto* box = new BranchBox(parent());
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(4);
    auto* head = fieldRow(8);
    head->addWidget(new ThemeLabel(title, UIType::bodyBold(), Theme::ink, box));
    auto* here = new ThemeLabel(L("この Mac はこちら"), UIType::note(), Theme::accent, box);
    here->hide();
    head->addWidget(here);
    head->addStretch(1);
    col->addLayout(head);
    auto* list = card.makeBranch(b, box);
    col->addWidget(list);
    // Lists are kept in the order of the calls, so a builder must add its branches in the order
    // that branches() promises. No refresher is added for the list, because the host refreshes
    // nested lists itself.
    f.branches_.push_back(list);
    if (noted)
        refresher([here, noted](const MacroStep& st, const StepRoot&) {
            // Equal values mean the mark is in the wrong state: hidden (true) while noted (true)
            // shows it, and visible (false) while not noted (false) hides it.
            if (here->isHidden() == noted(st)) here->setVisible(noted(st));
        });
    return box;
}

void StepFieldsBuild::condition(QVBoxLayout* into, const std::vector<MacroCond::Kind>& offered) {
    std::vector<std::pair<std::string, std::string>> options;
    for (MacroCond::Kind k : offered) options.emplace_back(std::string(caseName(k)), MacroCond::label(k));
    // Five kinds sit in rows of three and two, six in rows of four and two.
    into->addWidget(tilesMode(std::move(options), offered.size() > 5 ? 4 : 3));
    // Only the current kind's fields exist; a chosen tile makes the new kind's.
    auto* host = new QWidget(parent());
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    into->addWidget(host);
    // What is on show between refreshes. The kind starts empty and so differs from any real kind,
    // which makes the first refresh build a part.
    struct Part {
        std::optional<MacroCond::Kind> kind;
        QWidget* widget = nullptr;
        std::vector<Refresh> refreshers;
    };
    auto part = std::make_shared<Part>();
    refresher([this, part, host, hostLayout, offered](const MacroStep& st, const StepRoot& root) {
        const MacroCond::Kind now = StepChoices::conditionKind(st.mode, offered);
        if (part->kind != now) {
            if (part->widget) {
                // Hiding takes the old part out of the layout at once, while deleteLater waits
                // until event handlers still running in its controls have returned.
                part->widget->hide();
                part->widget->deleteLater();
            }
            // These hold plain pointers to the old part's controls, so they must go before the
            // loop below runs, or it would reach widgets that are deleted.
            part->refreshers.clear();
            part->kind = now;
            part->widget = new QWidget(host);
            auto* l = new QVBoxLayout(part->widget);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(6);
            std::vector<Refresh>* saved = sink;
            // Sends the new controls' refreshers to the part's own list, so they can be dropped
            // with it. In the surrounding list they would outlive their controls and could grow
            // the very vector that StepFields::refresh is looping over.
            sink = &part->refreshers;
            // Adding the controls to this layout makes them children of the part's widget, so
            // deleting that widget later deletes them too.
            conditionPart(now, l);
            sink = saved;
            hostLayout->addWidget(part->widget);
        }
        // Runs right after a rebuild as well, so new controls get their values in the same refresh
        // that made them.
        for (const Refresh& r : part->refreshers) r(st, root);
    });
}

void StepFieldsBuild::conditionPart(MacroCond::Kind kind, QVBoxLayout* l) {
    using CK = MacroCond::Kind;
    switch (kind) {
    case CK::front:
    // Both kinds ask about one application, so they share the picker and the step's appPath and
    // bundleID.
    case CK::running: {
        auto* row = fieldRow(10);
        app(row);
        l->addLayout(row);
        break;
    }
    case CK::window: l->addWidget(plainField(L("名前に入っている文字（例: 受信トレイ）"), &MacroStep::text)); break;
    case CK::file: file(l); break;
    case CK::variable:
        l->addLayout(varField(L("見る変数")));
        l->addWidget(plainField(L("入っている文字（空なら「空でない」）"), &MacroStep::find));
        break;
    case CK::time: {
        auto* row = fieldRow(8);
        row->addWidget(timePicker(L("始まり"), &MacroStep::start));
        row->addWidget(new ThemeLabel("〜", UIType::body(), Theme::ink, parent()));
        row->addWidget(timePicker(L("終わり"), &MacroStep::end));
        row->addWidget(new ThemeLabel(L("のあいだ"), UIType::body(), Theme::sub, parent()));
        row->addStretch(1);
        l->addLayout(row);
        l->addWidget(note(L("終わりが始まりより前なら、日をまたぐ時間帯です（22:00〜6:00 など）。")));
        break;
    }
    case CK::weekday: {
        auto* row = fieldRow(12);
        // Days are stored as 1 to 7 while the names are indexed from 0, so day 1 takes name 0 and
        // day 7 takes name 6. Each box captures its own d by value.
        for (int d = 1; d <= 7; ++d)
            row->addWidget(check(MacroCond::dayNames().at(std::size_t(d - 1)),
                                 [d](const MacroStep& st) { return std::find(st.days.begin(), st.days.end(), d) != st.days.end(); },
                                 [d](MacroStep& st, bool on) { st.days = StepChoices::toggledDay(st.days, d, on); }));
        row->addStretch(1);
        l->addLayout(row);
        break;
    }
    }
}

QTimeEdit* StepFieldsBuild::timePicker(const std::string& label, std::string MacroStep::*member) {
    auto* t = new QTimeEdit(parent());
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setAccessibleName(QString::fromStdString(label));
    t->setFont(UIType::body());
    // timeChanged is raised by setTime as well as by the user, so the refresher has to block
    // signals while it sets the time.
    QObject::connect(t, &QTimeEdit::timeChanged, t, [this, member](const QTime& time) {
        const std::string text = StepChoices::timeText(time.hour(), time.minute());
        edit([&](MacroStep& st) { st.*member = text; });
    });
    refresher([t, member](const MacroStep& st, const StepRoot&) {
        const int minutes = StepChoices::shownMinutes(st.*member);
        // 1350 minutes give 1350 / 60 = 22 and 1350 % 60 = 30, shown as 22:30. Only 0 to 1439
        // makes a valid QTime.
        const QTime shown(minutes / 60, minutes % 60);
        if (t->time() == shown) return;
        // Without this, merely showing a step could write its time back in the form timeText gives
        // it.
        const QSignalBlocker quiet(t);
        t->setTime(shown);
    });
    return t;
}

} // namespace varnok
