/*
 * Builds and runs the card that edits one macro trigger. The constructor makes the controls for
 * the trigger's kind once, and refresh then fills them from the binding, both at first and
 * whenever the list asks. In the other direction, a control's signal goes through write, which
 * reads the trigger afresh, changes one value and stores the whole. A flag raised during refresh
 * stops the filling from being written back as if the user had made it. The services are held by
 * reference, so they must outlive the card.
 */
#include "macro/views/TriggerRow.h"

#include "base/L10n.h"
#include "launcher/EntryEditing.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroTime.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace varnok {

using Kind = MacroTrigger::Kind;
using Repeat = MacroTrigger::Repeat;
using AppEvent = MacroTrigger::AppEvent;

namespace {

// Given a parent, the layout installs itself on that widget, so callers pass a fresh one without a
// layout.
QHBoxLayout* row(QWidget* parent, int spacing) {
    auto* r = new QHBoxLayout(parent);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

ThemeLabel* noteLabel(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    return l;
}

QLineEdit* makeField(const std::string& placeholder, const std::string& accessible, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(QString::fromStdString(placeholder));
    f->setAccessibleName(QString::fromStdString(accessible));
    f->setFont(UIType::body());
    QPalette p = f->palette();
    QColor faint = Theme::ink.now();
    faint.setAlphaF(0.3f);
    p.setColor(QPalette::PlaceholderText, faint);
    f->setPalette(p);
    return f;
}

// The repeat matters for the time kind alone, where the monthly text adds what happens in short
// months. The switch has no default; the empty string after it covers a value outside the enum.
std::string noteFor(Kind kind, Repeat repeat) {
    switch (kind) {
    case Kind::time:
        return repeat == Repeat::monthly
                   ? L("その月にない日（31日など）は、月末に動かします。Mac が眠っていた時刻のぶんは、あとから動かしません。")
                   : L("Mac が眠っていた時刻のぶんは、あとから動かしません。");
    case Kind::app: return L("手順の中で {アプリ} と書くと、そのアプリの名前になります。");
    case Kind::folder:
        return L("新しく入ったファイル1つごとに1回動かします。手順の中で {ファイル}（場所）と {ファイル名} が使えます。"
                 "隠しファイルとダウンロードの途中のものは数えません。");
    case Kind::start: return L("Mac を起動して、このアプリが開いたときに1回動かします。アプリを開き直したときは動かしません。");
    case Kind::wake: return L("スリープから戻って5秒後に動かします。");
    case Kind::abbr:
        return L("どのアプリでも、この略語を打ち終えると、略語を消してからマクロを動かします。英数でも日本語の入力でも効きます"
                 "（日本語の入力では、確定していない文字が略語だけのとき）。ふだんの言葉と重ならないよう、; などで始めてください"
                 "（2文字以上・空白なし）。");
    case Kind::menubar: return L("メニューバーの Varnokのメニューに、このマクロの名前を出します。");
    }
    return {};
}

} // namespace

TriggerRow::TriggerRow(Binding<MacroTrigger> t, std::optional<std::string> notice, std::function<void()> remove,
                       const TriggerListServices& services, QWidget* parent)
    : QWidget(parent), t_(std::move(t)), notice_(std::move(notice)), remove_(std::move(remove)), s_(services) {
    const MacroTrigger now = t_.get();
    // Kept apart from the binding, so the list can ask for the id without a read.
    id_ = now.id;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(10);

    auto* header = new QWidget(this);
    auto* h = row(header, 8);
    // The qualified name is needed: the local variable icon is already in scope in its own
    // initializer and hides the function.
    auto* icon = new MIcon(std::string(varnok::icon(now.kind)), 18, false, 400, header);
    tint(icon, Theme::accent);
    h->addWidget(icon);
    h->addWidget(new ThemeLabel(label(now.kind), UIType::bodyBold(), Theme::ink, header));
    auto* warn = new MIcon("warning", 16, true, 400, header);
    tint(warn, Theme::warn);
    warn->setToolTip(QString::fromStdString(L("中身が足りません")));
    warning_ = warn;
    h->addWidget(warn);
    h->addStretch(1);
    h->addSpacing(8);
    // Runs a copy of the callback, because removing the trigger may destroy this card and remove_
    // with it while the call is still under way.
    auto* removeButton = new ActionButton("delete", "", ActionKind::ghost, [this] {
        if (auto r = remove_) r();
    }, header);
    removeButton->setToolTip(QString::fromStdString(L("この動かし方を削除")));
    removeButton->setAccessibleName(QString::fromStdString(L("この動かし方を削除")));
    h->addWidget(removeButton);
    column_->addWidget(header);

    // The fields get a container of their own, so buildFields can fill its layout while the card's
    // order of header, fields and Mac choice stays fixed.
    fields_ = new QWidget(this);
    auto* f = new QVBoxLayout(fields_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(10);
    column_->addWidget(fields_);
    buildFields(now);

    auto* macs = new QWidget(this);
    auto* m = new QVBoxLayout(macs);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(4);
    m->addWidget(new ThemeLabel(L("動かす Mac"), UIType::note(), Theme::sub, macs));
    // The empty string is the stored value for all Macs. With this Mac "Studio" and the known
    // names "Studio" and "MacBook Air", the options are "", "Studio" and "MacBook Air"; only the
    // label of "Studio" carries the addition, so the stored name stays bare.
    std::vector<std::pair<std::string, std::string>> options{{"", L("全部の Mac")}};
    for (const std::string& name : s_.knownMacs)
        options.emplace_back(name, name == s_.machine ? L("%@（この Mac）", name) : name);
    auto* choice = new SegmentedChoice<std::string>(
        std::move(options),
        Binding<std::string>{[this] { return t_.get().mac; },
                             [this](const std::string& v) { write([&](MacroTrigger& t) { t.mac = v; }); }},
        macs);
    macChoice_ = choice;
    m->addWidget(choice, 0, Qt::AlignLeft);
    column_->addWidget(macs);

    // The icons hold a plain colour and have to be given the new one; the card's surface is read
    // from the theme while painting, so a repaint is enough for it.
    themed_ = Theme::onChange([this] {
        for (auto& [icon, color] : icons_) icon->setColor(color.now());
        update();
    });
    // Comes last, since it uses the warning, the Mac choice and the kind's controls without
    // checking them for null.
    refresh(notice_);
}

// Colours the icon now and notes the pair for the next change of look. The list keeps bare
// pointers, so an icon passed here has to live as long as the card.
void TriggerRow::tint(MIcon* icon, ColorPair color) {
    icon->setColor(color.now());
    icons_.emplace_back(icon, color);
}

void TriggerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::surface.now());
    p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
}

// Every edit passes through here. The trigger is read again for each change instead of kept in the
// card, so values changed elsewhere in the meantime are not overwritten with old ones. While
// refresh fills the controls, the call does nothing.
void TriggerRow::write(const std::function<void(MacroTrigger&)>& change) {
    if (filling_) return;
    MacroTrigger t = t_.get();
    change(t);
    t_.set(t);
}

// 540 minutes is 09:00, shown when the text gives no time.
int TriggerRow::shownMinutes(const std::string& time) { return MacroCond::minutes(time).value_or(540); }

std::string TriggerRow::storedFolder(const std::filesystem::path& chosen, const std::filesystem::path& home) {
    return EntryEditing::homeRelative(chosen, home);
}

std::string TriggerRow::noteText() const { return note_ ? note_->text() : std::string(); }

// Runs once, from the constructor. Each case sets only the pointers of its own kind and leaves the
// others null, which is why fillFields must branch on the same kind.
void TriggerRow::buildFields(const MacroTrigger& now) {
    auto* column = static_cast<QVBoxLayout*>(fields_->layout());
    switch (now.kind) {
    case Kind::time: {
        auto* top = new QWidget(fields_);
        auto* r = row(top, 10);
        auto* repeat = new SegmentedChoice<Repeat>(
            {{Repeat::daily, L("毎日")}, {Repeat::weekly, L("毎週")}, {Repeat::monthly, L("毎月")}},
            Binding<Repeat>{[this] { return t_.get().repeatMode; },
                            [this](const Repeat& v) { write([&](MacroTrigger& t) { t.repeatMode = v; }); }},
            top);
        repeatChoice_ = repeat;
        r->addWidget(repeat);
        auto* day = new QComboBox(top);
        for (int d = 1; d <= 31; ++d) day->addItem(QString::fromStdString(L("%@日", std::to_string(d))), d);
        day->setAccessibleName(QString::fromStdString(L("毎月の日")));
        day->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Qt sends activated only for a choice by the user, so setting the index from fillFields
        // does not arrive here. The day is taken from the item's data, not from its index, which
        // is one lower.
        QObject::connect(day, &QComboBox::activated, day, [this, day](int index) {
            const int d = day->itemData(index).toInt();
            write([d](MacroTrigger& t) { t.day = d; });
        });
        dayPicker_ = day;
        r->addWidget(day);
        time_ = new QTimeEdit(top);
        time_->setDisplayFormat("HH:mm");
        time_->setAccessibleName(QString::fromStdString(L("時刻")));
        time_->setFont(UIType::body());
        // Unlike the day's signal, timeChanged also fires when the code calls setTime; filling_
        // keeps that from being stored. A pick of 9:05 becomes "09:05", five characters and the
        // terminator, which fit the buffer.
        QObject::connect(time_, &QTimeEdit::timeChanged, time_, [this](const QTime& picked) {
            char text[8];
            std::snprintf(text, sizeof text, "%02d:%02d", picked.hour(), picked.minute());
            write([&](MacroTrigger& t) { t.time = text; });
        });
        r->addWidget(time_);
        r->addStretch(1);
        column->addWidget(top);

        weekRow_ = new QWidget(fields_);
        auto* w = row(weekRow_, 12);
        for (int d = 1; d <= 7; ++d) {
            auto* box = new ThemeCheckBox(MacroCond::dayName(d), weekRow_);
            box->setFont(UIType::body());
            // This signal too fires for setChecked, so it relies on the guard in write.
            QObject::connect(box, &QCheckBox::toggled, box, [this, d](bool on) {
                write([&](MacroTrigger& t) {
                    if (on) {
                        // A day is added only when absent and erased wherever it occurs, so
                        // ticking never makes a duplicate. The days stand in the order they were
                        // ticked: Day 3 and then day 1 gives {3, 1}.
                        if (std::find(t.days.begin(), t.days.end(), d) == t.days.end()) t.days.push_back(d);
                    } else {
                        std::erase(t.days, d);
                    }
                });
            });
            days_.push_back(box);
            w->addWidget(box);
        }
        w->addStretch(1);
        column->addWidget(weekRow_);
        // Both notes are made up front because the repeat can change while the card is open;
        // fillFields then shows the one that fits.
        note_ = noteLabel(noteFor(Kind::time, Repeat::daily), fields_);
        monthlyNote_ = noteLabel(noteFor(Kind::time, Repeat::monthly), fields_);
        column->addWidget(note_);
        column->addWidget(monthlyNote_);
        break;
    }
    case Kind::app: {
        auto* top = new QWidget(fields_);
        auto* r = row(top, 10);
        appIcon_ = new AppIconView(s_.files, now.appPath, 24, top);
        r->addWidget(appIcon_);
        appName_ = new ThemeLabel("", UIType::body(), Theme::ink, top);
        r->addWidget(appName_);
        r->addWidget(new ActionButton(L("アプリを選択…"), ActionKind::raised, [this] { chooseApp(); }, top));
        r->addStretch(1);
        column->addWidget(top);
        // Reads and writes the event through the binding, so the choice needs no signal of its own
        // here; refresh makes it read again.
        auto* event = new SegmentedChoice<AppEvent>(
            {{AppEvent::launch, L("開いたとき")}, {AppEvent::activate, L("前に来たとき")}},
            Binding<AppEvent>{[this] { return t_.get().event; },
                              [this](const AppEvent& v) { write([&](MacroTrigger& t) { t.event = v; }); }},
            fields_);
        eventChoice_ = event;
        column->addWidget(event, 0, Qt::AlignLeft);
        break;
    }
    case Kind::folder: {
        auto* top = new QWidget(fields_);
        auto* r = row(top, 8);
        field_ = makeField(L("見るフォルダ（例: ~/Downloads）"), L("見るフォルダ"), top);
        // textEdited reports only the user's typing, not setText, so filling the field does not
        // write the path back.
        QObject::connect(field_, &QLineEdit::textEdited, field_, [this](const QString& text) {
            write([&](MacroTrigger& t) { t.path = text.toStdString(); });
        });
        r->addWidget(field_, 1);
        r->addWidget(new ActionButton(L("選択…"), ActionKind::raised, [this] { chooseFolder(); }, top));
        column->addWidget(top);
        inputFocusRing(field_);
        break;
    }
    case Kind::abbr: {
        field_ = makeField(L("略語（例: ;adr）"), L("略語"), fields_);
        field_->setMaximumWidth(240);
        QObject::connect(field_, &QLineEdit::textEdited, field_, [this](const QString& text) {
            write([&](MacroTrigger& t) { t.abbr = text.toStdString(); });
        });
        column->addWidget(field_);
        inputFocusRing(field_);
        // The mark sits in the label's left margin, so the wrapped text alone sets the height.
        noticeText_ = new ThemeLabel("", UIType::note(), Theme::ink, fields_);
        noticeText_->setWordWrap(true);
        noticeText_->setContentsMargins(22, 0, 0, 0);
        // As a child of the label, the mark is shown and hidden with it, and that lets the label
        // serve as the whole notice row.
        auto* mark = new MIcon("warning", 16, true, 400, noticeText_);
        mark->move(0, 1);
        tint(mark, Theme::warn);
        noticeRow_ = noticeText_;
        column->addWidget(noticeRow_);
        break;
    }
    case Kind::start:
    case Kind::wake:
    case Kind::menubar: break;
    }
    // The time kind has already made its two notes; the kinds without controls get just this one.
    if (!note_) {
        note_ = noteLabel(noteFor(now.kind, now.repeatMode), fields_);
        column->addWidget(note_);
    }
}

// The flag has to be up before the first control is touched and down only after the last, or the
// signals of the time control and the day boxes would store what was merely being shown.
void TriggerRow::refresh(std::optional<std::string> notice) {
    notice_ = std::move(notice);
    const MacroTrigger t = t_.get();
    filling_ = true;
    warning_->setVisible(!t.isValid());
    macChoice_->refresh();
    fillFields(t);
    filling_ = false;
}

// Expects a trigger of the kind the card was built for, since the controls of other kinds are
// null. The start, wake and menubar kinds have nothing to fill.
void TriggerRow::fillFields(const MacroTrigger& t) {
    const auto setText = [](QLineEdit* f, const std::string& text) {
        // Only a change from elsewhere: the user's own typing keeps its cursor.
        if (f && f->text().toStdString() != text) f->setText(QString::fromStdString(text));
    };
    switch (t.kind) {
    case Kind::time: {
        repeatChoice_->refresh();
        const bool weekly = t.repeatMode == Repeat::weekly, monthly = t.repeatMode == Repeat::monthly;
        dayPicker_->setVisible(monthly);
        auto* day = static_cast<QComboBox*>(dayPicker_);
        // Day 31 selects index 30; a day outside 1 to 31 selects nothing, and the stored value
        // stays until the user picks one.
        day->setCurrentIndex(t.day >= 1 && t.day <= 31 ? t.day - 1 : -1);
        const int minutes = shownMinutes(t.time);
        // For "22:30" the 1350 minutes split into 22 and 30. A time that does not parse appears as
        // 09:00 but is not stored as such, as the fill is guarded.
        time_->setTime(QTime(minutes / 60, minutes % 60));
        weekRow_->setVisible(weekly);
        // The boxes were added in the order 1 to 7, so day d sits at index d - 1.
        for (int d = 1; d <= 7; ++d)
            days_[std::size_t(d - 1)]->setChecked(std::find(t.days.begin(), t.days.end(), d) != t.days.end());
        note_->setVisible(!monthly);
        monthlyNote_->setVisible(monthly);
        break;
    }
    case Kind::app:
        appIcon_->setVisible(!t.appPath.empty());
        // The member is declared as a plain QWidget; the cast relies on buildFields having put an
        // AppIconView there for this kind.
        static_cast<AppIconView*>(appIcon_)->setPath(t.appPath);
        appName_->setText(t.appName.empty() ? L("まだ選択していません") : t.appName);
        appName_->setColor(t.appName.empty() ? Theme::sub : Theme::ink);
        eventChoice_->refresh();
        break;
    case Kind::folder: setText(field_, t.path); break;
    case Kind::abbr:
        setText(field_, t.abbr);
        // The notice is not part of the trigger: it is what the last refresh was given, and the
        // row takes no space without one.
        noticeRow_->setVisible(notice_.has_value());
        noticeText_->setText(notice_.value_or(""));
        break;
    default: break;
    }
}

// Without a picker, or when the user cancels, the trigger keeps its application. Otherwise the
// three values go through the binding one after another, each starting from a fresh read, so
// whoever watches the binding can see the new path beside the old name for a moment.
void TriggerRow::chooseApp() {
    if (!s_.chooseApp) return;
    const auto chosen = s_.chooseApp();
    if (!chosen) return;
    write([&](MacroTrigger& t) { t.appPath = chosen->path; });
    write([&](MacroTrigger& t) { t.bundleID = chosen->bundleID; });
    write([&](MacroTrigger& t) { t.appName = chosen->name; });
}

// Stores the home-relative form, so the path is written the way a user would type it. The field is
// not touched here; it takes the new text at the next refresh, through fillFields.
void TriggerRow::chooseFolder() {
    if (!s_.chooseFolder) return;
    const auto chosen = s_.chooseFolder();
    if (!chosen) return;
    const std::string stored = storedFolder(*chosen, s_.home);
    write([&](MacroTrigger& t) { t.path = stored; });
}

} // namespace varnok
