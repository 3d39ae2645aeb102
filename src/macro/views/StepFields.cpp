#include "macro/views/StepFields.h"

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "base/L10n.h"
#include "base/Scheduler.h"
#include "key-controls/KeyRecorder.h"
#include "launcher/EntryEditing.h"
#include "links/ModelLinks.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/GrowingText.h"
#include "look/MenuPathField.h"
#include "look/SegmentedChoice.h"
#include "look/Stepper.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroCond.h"
#include "macro/MacroKinds.h"
#include "macro/StepChoices.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListContext.h"
#include "macro/views/StepLook.h"
#include "macro/views/StepPreview.h"
#include "palette/PaletteRunner.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "window/WindowSpot.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

using FK = MacroStep::Kind;
using StepRoot = std::vector<MacroStep>;

namespace {

QHBoxLayout* fieldRow(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QFont scriptFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(13);
    return f;
}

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
        p.fillPath(path, Theme::ground.now());
    }

private:
    Subscription themed_;
};

std::string expandedPath(const std::string& path, const std::filesystem::path& home) {
    return PaletteRunner::expand(path, home.string());
}

} // namespace

// The builders of one card's fields: each control is set from the step by a refresher and writes
// its one field through the card.
struct StepFieldsBuild {
    StepFields& f;
    StepFieldsHost& card;
    const StepEditorServices& s;
    QVBoxLayout* column;

    using Refresh = std::function<void(const MacroStep&, const StepRoot&)>;
    // Where refreshers go: the fields', or a part's that is made and dropped with its kind.
    std::vector<Refresh>* sink = nullptr;

    QWidget* parent() const { return &f; }
    void refresher(Refresh fn) { (sink ? *sink : f.refreshers_).push_back(std::move(fn)); }
    void edit(const std::function<void(MacroStep&)>& change) { card.edit(change); }

    ThemeLabel* note(const std::string& text) { return stepNote(text, parent()); }

    // The multi-line field of a text member.
    GrowingText* textField(const std::string& placeholder, int lines, std::string MacroStep::*member, int minLines = 1) {
        auto* t = new GrowingText(minLines, lines, parent());
        // It grows to its last line before it scrolls: no bar beside a short text.
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setPlaceholderText(QString::fromStdString(placeholder));
        t->setAccessibleName(QString::fromStdString(placeholder));
        t->setFont(UIType::body());
        faintPlaceholder(t);
        inputFocusRing(t);
        QObject::connect(t, &QPlainTextEdit::textChanged, t, [this, t, member] {
            const std::string text = t->toPlainText().toStdString();
            edit([&](MacroStep& st) { st.*member = text; });
        });
        refresher([t, member](const MacroStep& st, const StepRoot&) { setText(t, st.*member); });
        return t;
    }

    QLineEdit* plainField(const std::string& placeholder, std::string MacroStep::*member) {
        auto* l = stepLine(placeholder, parent());
        inputFocusRing(l);
        QObject::connect(l, &QLineEdit::textEdited, l, [this, member](const QString& text) {
            const std::string v = text.toStdString();
            edit([&](MacroStep& st) { st.*member = v; });
        });
        refresher([l, member](const MacroStep& st, const StepRoot&) { setText(l, st.*member); });
        return l;
    }

    // The variable name with the menu of names the macro already uses.
    QHBoxLayout* varField(const std::string& placeholder) {
        auto* row = fieldRow(6);
        row->addWidget(new ThemedIcon("data_object", 16, false, Theme::sub, parent()));
        auto* field = plainField(placeholder, &MacroStep::varName);
        // Wide enough for the whole prompt, within the 240 it may take.
        const QMargins m = field->textMargins();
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
        auto shown = std::make_shared<std::vector<std::string>>();
        refresher([this, names, shown](const MacroStep& st, const StepRoot& root) {
            std::vector<std::string> now = StepChoices::variableNames(root, st.varName);
            if (names->isHidden() != now.empty()) names->setVisible(!now.empty());
            if (now == *shown) return;
            *shown = now;
            // A menu is a window of its own: made only once there are names to offer.
            QMenu* menu = names->menu();
            if (!menu) {
                menu = new QMenu(names);
                names->setMenu(menu);
            }
            menu->clear();
            for (const std::string& n : now) {
                // The item writes the name it carries: its text doubles "&".
                QAction* a = menu->addAction(literalMnemonic(n));
                a->setData(QString::fromStdString(n));
                QObject::connect(a, &QAction::triggered, menu, [this, n] { edit([&](MacroStep& x) { x.varName = n; }); });
            }
        });
        return row;
    }

    // A mode choice shown from the stored mode; choosing writes the option's raw value.
    Binding<std::string> modeBinding() {
        return {[this] { return StepChoices::shownMode(card.shown()); },
                [this](const std::string& v) { edit([&](MacroStep& st) { st.mode = v; }); }};
    }
    QWidget* segmentedMode(std::vector<std::pair<std::string, std::string>> options) {
        auto* c = new SegmentedChoice<std::string>(std::move(options), modeBinding(), parent());
        refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
        return c;
    }
    QWidget* tilesMode(std::vector<std::pair<std::string, std::string>> options, int columns) {
        auto* c = new ChoiceTiles<std::string>(std::move(options), modeBinding(), columns, {}, {}, parent());
        refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
        return c;
    }
    template <class E>
    std::vector<std::pair<std::string, std::string>> optionsOf() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : EnumCases<E>::cases) out.emplace_back(std::string(c.second), label(c.first));
        return out;
    }

    // A number with its stepper and its label ("幅 %@").
    QHBoxLayout* stepper(const std::string& format, int MacroStep::*member, int low, int high, int by) {
        auto* row = fieldRow(4);
        auto* value = new ThemeLabel("", UIType::monoDigits(UIType::body()), Theme::ink, parent());
        auto* step = new Stepper(
            // A value beyond the range (a captured one) stays until stepped back inside it.
            [this, member, high, by] { edit([&](MacroStep& st) {
                if (st.*member < high) st.*member = std::min(high, st.*member + by);
            }); },
            [this, member, low, by] { edit([&](MacroStep& st) {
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

    ThemeCheckBox* check(const std::string& text, std::function<bool(const MacroStep&)> on,
                         std::function<void(MacroStep&, bool)> set) {
        auto* c = new ThemeCheckBox(text, parent());
        // The box draws its text as written; a name's "&" makes no shortcut.
        c->setShortcut(QKeySequence());
        c->setFont(UIType::body());
        QObject::connect(c, &QCheckBox::clicked, c, [this, set](bool v) { edit([&](MacroStep& st) { set(st, v); }); });
        refresher([c, on](const MacroStep& st, const StepRoot&) {
            if (c->isChecked() != on(st)) c->setChecked(on(st));
        });
        return c;
    }

    // A field and "選択…" that fills it from the open panel, "~" for the home folder.
    QHBoxLayout* pathRow(const std::string& placeholder, std::string MacroStep::*member, bool folders, bool files) {
        auto* row = fieldRow(8);
        row->addWidget(plainField(placeholder, member), 1);
        row->addWidget(new ActionButton(L("選択…"), ActionKind::raised, [this, member, folders, files] { choosePath(member, folders, files, {}); },
                                        parent()));
        return row;
    }
    void choosePath(std::string MacroStep::*member, bool folders, bool files, std::vector<std::string> extensions) {
        if (!s.dialogs) return;
        platform::OpenPanel panel;
        panel.chooseFiles = files;
        panel.chooseFolders = folders;
        panel.multiple = false;
        panel.extensions = std::move(extensions);
        const auto chosen = s.dialogs->open(panel);
        if (!chosen || chosen->empty()) return;
        const std::string stored = EntryEditing::homeRelative(chosen->front(), s.home);
        edit([&](MacroStep& st) { st.*member = stored; });
    }

    // The openFile field with its existence line.
    void file(QVBoxLayout* into) {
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
            bool found = st.path.empty();
            if (!found) {
                std::error_code ec;
                found = std::filesystem::exists(expandedPath(st.path, s.home), ec);
            }
            fine->setVisible(found);
            missing->setVisible(!found);
        });
    }

    // The application chooser of openApp and the application conditions.
    void app(QHBoxLayout* row) {
        auto* icon = new AppIconView(nullptr, {}, 24, parent());
        auto* name = new ThemeLabel("", UIType::body(), Theme::ink, parent());
        row->addWidget(icon);
        row->addWidget(name);
        row->addWidget(new ActionButton(L("アプリを選択…"), ActionKind::raised, [this] {
            if (!s.apps) return;
            const auto chosen = s.apps->chooseApplication(L("選択"));
            if (!chosen) return;
            edit([&](MacroStep& st) {
                st.appPath = chosen->path;
                st.bundleID = chosen->bundleID.empty() ? std::nullopt : std::optional<std::string>(chosen->bundleID);
            });
        }, parent()));
        row->addStretch(1);
        refresher([icon, name](const MacroStep& st, const StepRoot&) {
            icon->setVisible(!st.appPath.empty());
            if (!st.appPath.empty() && icon->path() != st.appPath) icon->setPath(st.appPath);
            const std::string shown = st.appName();
            const std::string text = shown.empty() ? L("まだ選択していません") : shown;
            if (name->text() != text) name->setText(text);
            name->setColor(shown.empty() ? Theme::sub : Theme::ink);
        });
    }

    // One nested list in its frame.
    QWidget* branch(const std::string& title, int b, std::function<bool(const MacroStep&)> noted) {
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
        f.branches_.push_back(list);
        if (noted)
            refresher([here, noted](const MacroStep& st, const StepRoot&) {
                if (here->isHidden() == noted(st)) here->setVisible(noted(st));
            });
        return box;
    }

    // The condition of ifThen and waitFor: the kind tiles and the current kind's fields.
    void condition(QVBoxLayout* into, const std::vector<MacroCond::Kind>& offered) {
        std::vector<std::pair<std::string, std::string>> options;
        for (MacroCond::Kind k : offered) options.emplace_back(std::string(caseName(k)), MacroCond::label(k));
        into->addWidget(tilesMode(std::move(options), offered.size() > 5 ? 4 : 3));
        // Only the current kind's fields exist; a chosen tile makes the new kind's.
        auto* host = new QWidget(parent());
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        into->addWidget(host);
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
                    part->widget->hide();
                    part->widget->deleteLater();
                }
                part->refreshers.clear();
                part->kind = now;
                part->widget = new QWidget(host);
                auto* l = new QVBoxLayout(part->widget);
                l->setContentsMargins(0, 0, 0, 0);
                l->setSpacing(6);
                std::vector<Refresh>* saved = sink;
                sink = &part->refreshers;
                conditionPart(now, l);
                sink = saved;
                hostLayout->addWidget(part->widget);
            }
            for (const Refresh& r : part->refreshers) r(st, root);
        });
    }

    void conditionPart(MacroCond::Kind kind, QVBoxLayout* l) {
        using CK = MacroCond::Kind;
        switch (kind) {
        case CK::front:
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

    // A time of day: the picker edits hours and minutes only, so no date's clock change enters it.
    QTimeEdit* timePicker(const std::string& label, std::string MacroStep::*member) {
        auto* t = new QTimeEdit(parent());
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setAccessibleName(QString::fromStdString(label));
        t->setFont(UIType::body());
        QObject::connect(t, &QTimeEdit::timeChanged, t, [this, member](const QTime& time) {
            const std::string text = StepChoices::timeText(time.hour(), time.minute());
            edit([&](MacroStep& st) { st.*member = text; });
        });
        refresher([t, member](const MacroStep& st, const StepRoot&) {
            const int minutes = StepChoices::shownMinutes(st.*member);
            const QTime shown(minutes / 60, minutes % 60);
            if (t->time() == shown) return;
            const QSignalBlocker quiet(t);
            t->setTime(shown);
        });
        return t;
    }

    void build(const MacroStep& step);
    void pages();
    void window();
    void fileOp();
    void click();
    void ifMac();
    void wait(const std::vector<double>& values, bool under1);
    void windowOp();
    void callMacro();
    void repeat();
};

void StepFieldsBuild::pages() {
    auto* choice = new SegmentedChoice<bool>(
        {{false, L("今のウインドウにタブで")}, {true, L("新しいウインドウで")}},
        Binding<bool>{[this] { return card.shown().newWindow; },
                      [this](const bool& v) { edit([&](MacroStep& st) { st.newWindow = v; }); }},
        parent());
    refresher([choice](const MacroStep&, const StepRoot&) { choice->refresh(); });
    column->addWidget(choice, 0, Qt::AlignLeft);
    auto* rows = new QWidget(parent());
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    column->addWidget(rows);
    auto fields = std::make_shared<std::vector<QLineEdit*>>();
    refresher([this, rows, rowsLayout, fields](const MacroStep& st, const StepRoot&) {
        while (fields->size() < st.urls.size()) {
            const std::size_t i = fields->size();
            auto* line = new QWidget(rows);
            auto* r = fieldRow(6);
            line->setLayout(r);
            auto* field = stepLine("https://", line);
            field->setAccessibleName(QString::fromStdString(L("ページの URL %@", std::to_string(i + 1))));
            inputFocusRing(field);
            QObject::connect(field, &QLineEdit::textEdited, field, [this, i](const QString& text) {
                const std::string v = text.toStdString();
                edit([&](MacroStep& x) {
                    if (i < x.urls.size()) x.urls[i] = v;
                });
            });
            r->addWidget(field, 1);
            auto* remove = new ActionButton("close", "", ActionKind::ghost, [this, i] {
                edit([&](MacroStep& x) {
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
            QWidget* line = fields->back()->parentWidget();
            fields->pop_back();
            line->hide();
            line->deleteLater();
        }
        for (std::size_t i = 0; i < st.urls.size(); ++i) setText((*fields)[i], st.urls[i]);
    });
    column->addWidget(new ActionButton("add", L("ページを追加"), ActionKind::raisedSmall,
                                       [this] { edit([](MacroStep& st) { st.urls.emplace_back(); }); }, parent()),
                      0, Qt::AlignLeft);
    column->addWidget(note(L("Chrome で開きます。新しいウインドウのときは、1枚目のタブを選んだ状態で開きます。")));
}

void StepFieldsBuild::window() {
    const auto sections = windowSpotSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const WindowSpotSection& sec = sections[i];
        auto* title = new ThemeLabel(sec.title, UIType::note(), Theme::sub, parent());
        title->setContentsMargins(2, 0, 0, 0);
        column->addWidget(title);
        std::vector<std::pair<WindowSpot, std::string>> options;
        std::map<WindowSpot, std::string> notes;
        const bool noted = i == 0 || i + 1 == sections.size();
        for (WindowSpot spot : sec.spots) {
            options.emplace_back(spot, tileLabel(spot));
            if (noted && !varnok::note(spot).empty()) notes[spot] = varnok::note(spot);
        }
        auto* tiles = new ChoiceTiles<WindowSpot>(
            std::move(options),
            Binding<WindowSpot>{[this] { return card.shown().spot; },
                                [this](const WindowSpot& v) { edit([&](MacroStep& st) { st.spot = v; }); }},
            sec.columns, notes, {}, parent());
        refresher([tiles](const MacroStep&, const StepRoot&) { tiles->refresh(); });
        column->addWidget(tiles);
    }
    auto* offsets = new QWidget(parent());
    auto* row = fieldRow(20);
    offsets->setLayout(row);
    row->addLayout(stepper("横に %@", &MacroStep::dx, 0, 1200, 50));
    row->addLayout(stepper("縦に %@", &MacroStep::dy, 0, 800, 50));
    row->addStretch(1);
    column->addWidget(offsets);
    refresher([offsets](const MacroStep& st, const StepRoot&) {
        const bool on = st.spot == WindowSpot::topLeft;
        if (offsets->isHidden() == on) offsets->setVisible(on);
    });
    column->addWidget(note(L("前にあるアプリの、前のウインドウを置きます。直前の手順で開いたウインドウに効きます。")));
}

void StepFieldsBuild::fileOp() {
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
    for (QWidget* w : {static_cast<QWidget*>(makeRow), targetRow, destRow, static_cast<QWidget*>(renameField),
                       static_cast<QWidget*>(makeNote), static_cast<QWidget*>(trashNote), static_cast<QWidget*>(otherNote)})
        column->addWidget(w);
    refresher([=](const MacroStep& st, const StepRoot&) {
        const M m = MacroFiles::mode(st);
        makeRow->setVisible(m == M::mkdir);
        targetRow->setVisible(m != M::mkdir);
        destRow->setVisible(m == M::move || m == M::copy);
        renameField->setVisible(m == M::rename);
        makeNote->setVisible(m == M::mkdir);
        trashNote->setVisible(m == M::trash);
        otherNote->setVisible(m == M::move || m == M::copy || m == M::rename);
    });
}

void StepFieldsBuild::click() {
    column->addWidget(tilesMode({{"window", L("ウインドウの左上から")}, {"screen", L("画面の左上から")}, {"image", L("画像を探して")}}, 3));
    auto doubleClick = [this] {
        return check(L("ダブルクリック"), [](const MacroStep& st) { return st.clicks == 2; },
                     [](MacroStep& st, bool on) { st.clicks = on ? 2 : 1; });
    };
    // The position part.
    auto* position = new QWidget(parent());
    auto* pos = new QVBoxLayout(position);
    pos->setContentsMargins(0, 0, 0, 0);
    pos->setSpacing(8);
    auto* numbers = fieldRow(20);
    numbers->addLayout(stepper("横 %@", &MacroStep::dx, 0, 6000, 10));
    numbers->addLayout(stepper("縦 %@", &MacroStep::dy, 0, 4000, 10));
    numbers->addWidget(doubleClick());
    numbers->addStretch(1);
    pos->addLayout(numbers);
    auto* capture = new ActionButton("my_location", L("マウスの位置を取る"), ActionKind::raised, {}, position);
    capture->setObjectName(QStringLiteral("capture"));
    pos->addWidget(capture, 0, Qt::AlignLeft);
    pos->addWidget(stepNote(L("押してから3秒のあいだに、クリックしたい所へマウスを置いてください。その下のウインドウから測ります。"), position));
    // The countdown lives with this editor: a card that goes stops it, and nothing is written.
    auto picking = std::make_shared<int>(0);
    auto timer = std::make_shared<Timer>();
    QPointer<ActionButton> button(capture);
    auto show = [button, picking] {
        if (!button) return;
        button->setText(QString::fromStdString(*picking > 0 ? L("あと %@ 秒…", std::to_string(*picking)) : L("マウスの位置を取る")));
        button->setEnabled(*picking == 0);
    };
    QObject::connect(capture, &QObject::destroyed, [timer] { timer->cancel(); });
    capture->setAction([this, picking, timer, show] {
        if (*picking > 0 || !s.scheduler) return;
        *picking = 3;
        show();
        *timer = s.scheduler->every(1, [this, picking, timer, show] {
            if (--*picking > 0) return show();
            timer->cancel();
            show();
            if (!s.pick) return;
            const StepPick p = s.pick();
            edit([&](MacroStep& st) {
                st.mode = p.mode;
                st.dx = std::max(0, p.dx);
                st.dy = std::max(0, p.dy);
            });
        });
    });
    column->addWidget(position);

    // The image part.
    auto* image = new QWidget(parent());
    auto* img = new QVBoxLayout(image);
    img->setContentsMargins(0, 0, 0, 0);
    img->setSpacing(8);
    auto* top = fieldRow(10);
    auto* preview = new StepPreview(s.images, image);
    top->addWidget(preview);
    auto* cut = new ActionButton(L("画面から切り取る…"), ActionKind::raised, {}, image);
    // The cut outlives no editor: a card that goes cancels it and writes nothing.
    auto scope = std::make_shared<TaskScope>();
    auto cancel = std::make_shared<CancelToken>();
    QObject::connect(cut, &QObject::destroyed, [scope, cancel] {
        cancel->cancel();
        scope->cancelAll();
    });
    cut->setAction([this, scope, cancel] {
        if (!s.captureRegion) return;
        // The fields live inside the card: while they do, so does the card.
        QPointer<QWidget> alive(&f);
        scope->start([](QPointer<QWidget> still, StepFieldsHost* host, Task<std::optional<std::string>> cutting) -> Task<void> {
            const auto path = co_await std::move(cutting);
            if (!still || !path) co_return;
            host->edit([&](MacroStep& st) { st.path = *path; });
        }(alive, &card, s.captureRegion(*cancel)));
    });
    top->addWidget(cut);
    top->addWidget(new ActionButton(L("画像を選択…"), ActionKind::raised,
                                    [this] { choosePath(&MacroStep::path, false, true, {"png", "jpg", "jpeg"}); }, image));
    top->addStretch(1);
    img->addLayout(top);
    img->addWidget(doubleClick(), 0, Qt::AlignLeft);
    auto* permission = new QWidget(image);
    auto* perm = fieldRow(6);
    permission->setLayout(perm);
    perm->addWidget(new ThemedIcon("warning", 16, true, Theme::warn, permission), 0, Qt::AlignTop);
    auto* permText = new ThemeLabel(L("画像を探すには、画面収録の許可が必要です。「許可する」で macOS の確認を出し、断っていたときはシステム設定の「画面収録とシステムオーディオ録音」を開きます。"),
                                    UIType::note(), Theme::warn, permission);
    permText->setWordWrap(true);
    perm->addWidget(permText, 1);
    perm->addWidget(new ActionButton(L("許可する"), ActionKind::raisedSmall, [this] {
        if (s.askPermission) s.askPermission();
    }, permission), 0, Qt::AlignTop);
    permission->setObjectName(QStringLiteral("permission"));
    img->addWidget(permission);
    img->addWidget(stepNote(L("「画面から切り取る…」で、クリックしたいボタンなどを囲んでください。メインの画面から探し、見つかったら真ん中をクリックします。3秒探して見つからなければ止まります。"), image));
    column->addWidget(image);
    refresher([this, position, image, preview, permission](const MacroStep& st, const StepRoot&) {
        const bool isImage = st.mode == "image";
        if (image->isHidden() == isImage) image->setVisible(isImage);
        if (position->isHidden() != isImage) position->setVisible(!isImage);
        if (!isImage) return;
        preview->showPath(st.path, st.path.empty() ? std::string() : expandedPath(st.path, s.home));
        const bool granted = !s.permitted || s.permitted();
        if (permission->isHidden() != granted) permission->setVisible(!granted);
    });
}

void StepFieldsBuild::ifMac() {
    column->addWidget(new ThemeLabel(L("Mac の名前が、次のどれかのとき"), UIType::note(), Theme::sub, parent()));
    auto* boxes = new QWidget(parent());
    auto* row = fieldRow(16);
    boxes->setLayout(row);
    column->addWidget(boxes);
    auto shown = std::make_shared<std::vector<std::string>>();
    auto checks = std::make_shared<std::vector<QCheckBox*>>();
    refresher([this, boxes, row, shown, checks](const MacroStep& st, const StepRoot&) {
        const std::vector<std::string> known = s.knownMacs ? s.knownMacs() : std::vector<std::string>{};
        const std::vector<std::string> offered = StepChoices::offeredMacs(known, st.macs);
        if (offered != *shown) {
            for (QCheckBox* c : *checks) {
                c->hide();
                c->deleteLater();
            }
            checks->clear();
            while (row->count() > 0) delete row->takeAt(0);
            *shown = offered;
            for (const std::string& name : offered) {
                const std::string text = name == s.machine ? name + L("（この Mac）") : name;
                auto* c = new ThemeCheckBox(text, boxes);
                c->setShortcut(QKeySequence());
                c->setFont(UIType::body());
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
    column->addWidget(branch(L("当てはまるとき"), 0, [machine](const MacroStep& st) { return macsMatch(st.macs, machine); }));
    column->addWidget(branch(L("当てはまらないとき"), 1, [machine](const MacroStep& st) { return !macsMatch(st.macs, machine); }));
}

void StepFieldsBuild::wait(const std::vector<double>& values, bool under1) {
    std::vector<std::pair<double, std::string>> options;
    for (double v : values) options.emplace_back(v, under1 ? StepChoices::waitLabel(v) : StepChoices::secondsLabel(v));
    auto* c = new SegmentedChoice<double>(
        std::move(options),
        Binding<double>{[this] { return card.shown().seconds; },
                        [this](const double& v) { edit([&](MacroStep& st) { st.seconds = v; }); }},
        parent());
    refresher([c](const MacroStep&, const StepRoot&) { c->refresh(); });
    if (under1) {
        column->addWidget(c, 0, Qt::AlignLeft);
        return;
    }
    auto* row = fieldRow(8);
    row->addWidget(new ThemeLabel(L("最大"), UIType::body(), Theme::ink, parent()));
    row->addWidget(c);
    row->addStretch(1);
    column->addLayout(row);
}

void StepFieldsBuild::windowOp() {
    column->addWidget(tilesMode(optionsOf<WindowOpMode>(), 3));
    auto* size = new QWidget(parent());
    auto* row = fieldRow(20);
    size->setLayout(row);
    row->addLayout(stepper("幅 %@", &MacroStep::dx, 200, 4000, 50));
    row->addLayout(stepper("高さ %@", &MacroStep::dy, 150, 3000, 50));
    row->addStretch(1);
    size->hide();
    column->addWidget(size);
    column->addWidget(note(L("前にあるアプリの、前のウインドウに効きます。")));
    // The defaults are written once each time the row appears, after the refresh that shows it.
    refresher([this, size](const MacroStep& st, const StepRoot&) {
        const bool on = st.mode == "size";
        if (size->isHidden() != on) return;
        size->setVisible(on);
        if (!on) return;
        QPointer<QWidget> alive(&f);
        StepFieldsHost* host = &card;
        QMetaObject::invokeMethod(size, [alive, host] {
            if (!alive) return;
            const MacroStep now = host->step();
            const auto d = StepChoices::sizeDefaults(now.dx, now.dy);
            if (d.width) host->edit([&](MacroStep& x) { x.dx = *d.width; });
            if (d.height) host->edit([&](MacroStep& x) { x.dy = *d.height; });
        }, Qt::QueuedConnection);
    });
}

void StepFieldsBuild::callMacro() {
    auto* picker = new QComboBox(parent());
    picker->setAccessibleName(QString::fromStdString(L("動かすマクロ")));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(picker, 0, Qt::AlignLeft);
    auto rows = std::make_shared<std::vector<std::pair<std::optional<Uuid>, std::string>>>();
    QObject::connect(picker, &QComboBox::activated, picker, [this, rows](int i) {
        if (i < 0 || std::size_t(i) >= rows->size()) return;
        const std::optional<Uuid> chosen = (*rows)[std::size_t(i)].first;
        edit([&](MacroStep& st) { st.macro = chosen; });
    });
    refresher([this, picker, rows](const MacroStep& st, const StepRoot&) {
        const AppModel* m = card.context().model;
        auto now = StepChoices::callMacroRows(m ? m->macros.get() : std::vector<Macro>{}, card.context().macro);
        if (now != *rows) {
            *rows = std::move(now);
            const QSignalBlocker quiet(picker);
            picker->clear();
            for (const auto& r : *rows) picker->addItem(QString::fromStdString(r.second));
        }
        int at = -1;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if ((*rows)[i].first == st.macro) at = int(i);
        if (picker->currentIndex() != at) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(at);
        }
    });
    column->addWidget(note(L("そのマクロの手順を、ここで動かします。変数は同じものを使います。")));
}

void StepFieldsBuild::repeat() {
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
        const bool byLine = st.mode == "lines";
        if (lines->isHidden() == byLine) lines->setVisible(byLine);
        if (times->isHidden() != byLine) times->setVisible(!byLine);
    });
    column->addWidget(branch(L("繰り返す手順"), 0, {}));
}

void StepFieldsBuild::build(const MacroStep& step) {
    switch (step.kind) {
    case FK::openPages: column->setSpacing(8), pages(); break;
    case FK::openFile: column->setSpacing(6), file(column); break;
    case FK::openApp: {
        auto* row = fieldRow(10);
        app(row);
        column->addLayout(row);
        break;
    }
    case FK::placeWindow: column->setSpacing(8), window(); break;
    case FK::key:
        if (card.context().model) {
            auto* recorder = new KeyRecorder(*card.context().model, s.taps,
                                             Binding<std::optional<KeyCombo>>{[this] { return card.shown().key; },
                                                                              [this](const std::optional<KeyCombo>& k) {
                                                                                  edit([&](MacroStep& st) { st.key = k; });
                                                                              }},
                                             false, parent());
            refresher([recorder](const MacroStep&, const StepRoot&) { recorder->refresh(); });
            column->addWidget(recorder, 0, Qt::AlignLeft);
        }
        break;
    case FK::text:
        column->setSpacing(6);
        column->addWidget(textField(L("入れる文字"), 6, &MacroStep::text));
        column->addWidget(new ThemeLabel(L("クリップボードで貼り付けます（元の中身に戻します）。{日時:yyyy-MM-dd} は、動かしたときの日時になります。"),
                                         UIType::note(), Theme::sub, parent()));
        static_cast<ThemeLabel*>(column->itemAt(column->count() - 1)->widget())->setWordWrap(true);
        break;
    case FK::menu: {
        MenuPathField* editor = nullptr;
        if (s.menuEditor && card.context().model)
            editor = s.menuEditor(*card.context().model,
                                  Binding<std::vector<std::string>>{
                                      [this] { return card.shown().menu; },
                                      [this](const std::vector<std::string>& v) { edit([&](MacroStep& st) { st.menu = v; }); }},
                                  parent());
        if (editor) {
            editor->standOnSurface();
            refresher([editor](const MacroStep&, const StepRoot&) { editor->refresh(); });
            column->addWidget(editor);
            break;
        }
        // Without the remap feature's editor: the path as one line, items apart by " > ".
        auto* field = stepLine(L("メニューの項目（例: ファイル > 書き出す）"), parent());
        inputFocusRing(field);
        QObject::connect(field, &QLineEdit::textEdited, field, [this](const QString& text) {
            std::vector<std::string> items;
            for (const QString& part : text.split(QStringLiteral(">"))) {
                const QString trimmed = part.trimmed();
                if (!trimmed.isEmpty()) items.push_back(trimmed.toStdString());
            }
            edit([&](MacroStep& st) { st.menu = items; });
        });
        refresher([field](const MacroStep& st, const StepRoot&) {
            if (field->hasFocus()) return;
            std::string joined;
            for (const std::string& m : st.menu) joined += (joined.empty() ? "" : " > ") + m;
            setText(field, joined);
        });
        column->addWidget(field);
        break;
    }
    case FK::wait: wait({0.1, 0.3, 0.5, 1, 2, 3, 5}, true); break;
    case FK::ifMac: ifMac(); break;
    case FK::setVar:
        column->setSpacing(6);
        column->addLayout(varField(L("入れる先の変数")));
        column->addWidget(textField(L("入れる文字（{ほかの変数}・{クリップボード}・{日時:yyyy-MM-dd} も使えます）"), 3, &MacroStep::text));
        break;
    case FK::editText: {
        column->setSpacing(6);
        column->addLayout(varField(L("変える変数")));
        column->addWidget(segmentedMode(optionsOf<MacroVars::EditMode>()), 0, Qt::AlignLeft);
        auto* replace = new QWidget(parent());
        auto* row = fieldRow(6);
        replace->setLayout(row);
        row->addWidget(plainField(L("探す文字"), &MacroStep::find), 1);
        row->addWidget(new ThemedIcon("arrow_forward", 16, false, Theme::sub, parent()));
        row->addWidget(plainField(L("置き換える文字（空なら消す）"), &MacroStep::replace), 1);
        column->addWidget(replace);
        refresher([replace](const MacroStep& st, const StepRoot&) {
            const bool on = st.mode == "replace";
            if (replace->isHidden() == on) replace->setVisible(on);
        });
        break;
    }
    case FK::clipboard: {
        column->setSpacing(6);
        column->addWidget(segmentedMode({{"set", L("クリップボードに入れる")}, {"get", L("クリップボードを変数に入れる")}}), 0, Qt::AlignLeft);
        auto* get = new QWidget(parent());
        get->setLayout(varField(L("入れる先の変数")));
        auto* text = textField(L("クリップボードに入れる文字（{変数} も使えます）"), 3, &MacroStep::text);
        column->addWidget(get);
        column->addWidget(text);
        refresher([get, text](const MacroStep& st, const StepRoot&) {
            const bool isGet = st.mode == "get";
            if (get->isHidden() == isGet) get->setVisible(isGet);
            if (text->isHidden() != isGet) text->setVisible(!isGet);
        });
        break;
    }
    case FK::ask:
        column->setSpacing(6);
        column->addWidget(textField(L("たずねる文（例: 何月分ですか？）"), 2, &MacroStep::text));
        column->addLayout(varField(L("答えを入れる変数")));
        column->addWidget(note(L("動かしたときに入力の窓を出します。「キャンセル」を押すと、そこでやめます。")));
        break;
    case FK::confirm:
        column->setSpacing(6);
        column->addWidget(textField(L("たずねる文（例: 送信してよいですか？）"), 2, &MacroStep::text));
        column->addWidget(note(L("「続ける」と「やめる」を出します。「やめる」を押すと、そこでやめます（失敗にはしません）。")));
        break;
    case FK::notify:
        column->setSpacing(6);
        column->addWidget(textField(L("知らせる文（{変数} も使えます）"), 2, &MacroStep::text));
        column->addWidget(note(L("画面の右上に3秒出します。")));
        break;
    case FK::callMacro: column->setSpacing(6), callMacro(); break;
    case FK::shell: {
        column->setSpacing(6);
        auto* script = textField(L("コマンド（例: date +%Y%m）"), 6, &MacroStep::text);
        script->setFont(scriptFont());
        script->setAccessibleName(QString::fromStdString(L("シェルのコマンド")));
        column->addWidget(script);
        column->addLayout(varField(L("出力を入れる変数（なくてもよい）")));
        column->addWidget(note(L("zsh で動かします。{変数} は引用符で包んで渡します。30 秒で止め、0 以外で終わったら止まります。")));
        break;
    }
    case FK::ifThen:
        condition(column, StepChoices::offeredConditions(FK::ifThen));
        column->addWidget(branch(L("当てはまるとき"), 0, {}));
        column->addWidget(branch(L("当てはまらないとき"), 1, {}));
        break;
    case FK::waitFor:
        column->setSpacing(8);
        condition(column, StepChoices::offeredConditions(FK::waitFor));
        wait({3, 5, 10, 20, 30, 60}, false);
        column->addWidget(note(L("そろったらすぐ次へ進みます。そろわないまま時間が来たら止まります（「うまくいかなくても次へ進む」にすると続けます）。")));
        break;
    case FK::repeatSteps: repeat(); break;
    case FK::fileOp: column->setSpacing(8), fileOp(); break;
    case FK::chromeTab: {
        column->setSpacing(6);
        column->addWidget(tilesMode(optionsOf<MacroBrowser::Mode>(), 4));
        auto* focus = new QWidget(parent());
        auto* f = new QVBoxLayout(focus);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(6);
        auto* address = plainField(L("URL かその一部（例: mail.google.com）"), &MacroStep::text);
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
            const std::string m = StepChoices::shownMode(st);
            focus->setVisible(m == "focus");
            close->setVisible(m == "close");
            var->setVisible(m == "url" || m == "title");
        });
        break;
    }
    case FK::windowOp: column->setSpacing(8), windowOp(); break;
    case FK::click: column->setSpacing(8), click(); break;
    case FK::appleScript: {
        column->setSpacing(6);
        auto* script = textField(L("AppleScript（例: tell application \"Finder\" to get name of front window）"), 14,
                                 &MacroStep::text, 2);
        script->setFont(scriptFont());
        script->setAccessibleName(QStringLiteral("AppleScript"));
        column->addWidget(script);
        column->addLayout(varField(L("結果を入れる変数（なくてもよい）")));
        column->addWidget(note(L("osascript で動かします。{変数} は AppleScript の文字列（\"…\"）にして埋めます。2分で止め、エラーで終わったら止まります。ほかのアプリを操作するときは、初回に macOS の許可を聞かれます。")));
        break;
    }
    }
}

StepFields::StepFields(StepFieldsHost& card, const MacroStep& step, QWidget* parent)
    : QWidget(parent), kind_(step.kind) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    build_ = std::make_unique<StepFieldsBuild>(StepFieldsBuild{*this, card, card.context().editorServices(), column});
    build_->build(step);
}

StepFields::~StepFields() = default;

void StepFields::refresh(const MacroStep& step, const std::vector<MacroStep>& root) {
    for (auto& r : refreshers_) r(step, root);
}

} // namespace varnok
