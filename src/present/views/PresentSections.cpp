// The four tools' sections of the presentation page: each a column of labelled rows and notes whose
// controls read the model when drawn and write through the pane's bindings.

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/ColorWell.h"
#include "look/FlowLayout.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "present/views/CandidateEditor.h"
#include "present/views/PresentPane.h"
#include "present/views/PresentPaneParts.h"
#include "present/views/ToolKeyEditor.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace varnok {

using present_parts::Panel;
using present_parts::Rebuilt;

namespace {

// The layout is installed on the widget itself, where add() looks it up through layout(). The
// margins are zero, so a column or line nested in another adds no inset of its own and their edges
// stay aligned.
QWidget* column(int spacing, QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

QWidget* line(int spacing, QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

// Into a column a child takes the whole width unless aligned; into a line it keeps its own.
void add(QWidget* box, QWidget* child, Qt::Alignment align = {}) {
    // The box has to come from column() or line(): add() tells the two apart by their layout, and
    // the branch for a line casts without a check, so a widget with no layout would be a null
    // dereference.
    child->setParent(box);
    if (auto* v = qobject_cast<QVBoxLayout*>(box->layout())) v->addWidget(child, 0, align);
    else static_cast<QBoxLayout*>(box->layout())->addWidget(child, 0, Qt::AlignVCenter);
}

// Pairs every value of an enum's case table with its label, in the table's order, which becomes
// the order of the segments or tiles. The name in the table is not used: the shown text comes from
// the label() overload for E.
template <class E>
std::vector<std::pair<E, std::string>> casesOf() {
    std::vector<std::pair<E, std::string>> out;
    for (const auto& [value, name] : EnumCases<E>::cases) out.emplace_back(value, label(value));
    return out;
}

// Rounds before formatting, so a product that lands a hair beside a whole number does not matter:
// 0.45 is handed on as 45, then gets its sign.
std::string percent(double fraction) { return formatNumber(std::round(fraction * 100), 0) + "%"; }

// Turns fixed numbers into options for a choice. Only the text goes through the formatter; the
// value in the pair stays the literal, so an option labelled from 45 still carries 0.45.
template <class T>
std::vector<std::pair<T, std::string>> valuesWith(std::initializer_list<T> values, std::string (*text)(double)) {
    std::vector<std::pair<T, std::string>> out;
    for (T v : values) out.emplace_back(v, text(double(v)));
    return out;
}

std::string whole(double v) { return formatNumber(v, 0); }

// The signature of a candidate list, by which Rebuilt sees that it changed. The comma after each
// value keeps neighbours apart: without it 1, 23 and 12, 3 would run together into the same
// string. An empty list gives an empty string.
std::string joined(const std::vector<double>& values) {
    std::string out;
    for (double v : values) out += formatNumber(v, 17) + ",";
    return out;
}

// A check box over one Bool of the settings.
ThemeCheckBox* checkBox(const std::string& text, Binding<bool> on, const char* name) {
    auto* box = new ThemeCheckBox(text);
    box->setObjectName(name);
    box->setFont(UIType::body());
    // Sets the tick for the first showing only; a later change in the model reaches the box
    // through the setChecked calls in the sections' refresh callbacks.
    box->setChecked(on.get());
    // Listens to clicked and not to toggled: clicked is not emitted by setChecked, so a refresh
    // that sets the tick from the model does not write the same value back into it.
    QObject::connect(box, &QAbstractButton::clicked, box, [on](bool checked) { on.set(checked); });
    return box;
}

// The plain text button of a preset chip: one line, in the chip's ink.
class ChipText final : public QAbstractButton {
public:
    ChipText(const std::string& text, ColorPair ink, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), ink_(ink) {
        setText(QString::fromStdString(text));
        setFont(UIType::note());
        setCursor(Qt::PointingHandCursor);
        // Fixed both ways, so the layout gives the button its hint and neither stretches a short
        // preset nor squeezes a long one.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QSize sizeHint() const override {
        // The width is rounded up, so a fraction of a pixel does not cost a text its last letter:
        // 83.2 gives 84, while 700 is held at 520.
        const QFontMetricsF fm(font());
        // One line at most: a long preset is cut with an ellipsis.
        return {int(std::ceil(std::min(fm.horizontalAdvance(text()), 520.0))), int(std::ceil(fm.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        // The button has no Theme subscription of its own. The Panel it sits on updates when the
        // look changes, and repainting a parent repaints the children over it, so the ink is read
        // afresh here at every paint.
        p.setPen(ink_.now());
        // Cut to the real width and not to the cap of 520, so the ellipsis stays right should the
        // layout ever give another width. A text that fits comes back unchanged.
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    ColorPair ink_;
};

// The plain icon button of a preset chip.
class ChipIcon final : public QAbstractButton {
public:
    ChipIcon(const char* icon, ColorPair ink, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), ink_(ink) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The 16 goes with the fixed size set in the constructor; change the two together.
        MIcon::paint(p, QRectF(rect()), icon_, 16, false, 400, ink_.now());
    }

private:
    // Only the pointer is kept, so the name must outlive the button. A string literal does, as the
    // one presetChip() passes.
    const char* icon_;
    ColorPair ink_;
};

// A text field whose prompt is the ink at 30%, in whichever look is shown.
class PromptField final : public QLineEdit {
public:
    PromptField() {
        // Run once for the look at hand and again at each change of look, because a palette holds
        // one resolved colour and not a light and dark pair.
        prompt();
        themed_ = Theme::onChange([this] { prompt(); });
    }

private:
    void prompt() {
        // Starts from the field's present palette and replaces the placeholder role alone, so its
        // other colours stay as they are.
        QPalette p = palette();
        QColor ink = Theme::ink.now();
        ink.setAlphaF(0.3f);
        p.setColor(QPalette::PlaceholderText, ink);
        setPalette(p);
    }
    Subscription themed_;
};

} // namespace

// --- 画面に描く ------------------------------------------------------------------------------------------

QWidget* PresentPane::drawSection() {
    using Draw = PresentSettings::Draw;
    auto* box = column(12);
    box->setObjectName("drawSection");
    // Asks the settings anew at every call. The callbacks made below run long after this function
    // has returned, and through d() they see the current values, not those of the moment the
    // section was built.
    const auto d = [this]() -> const Draw& { return presentSettings().get().draw; };

    auto* keyMode = new SegmentedChoice<DrawKeyMode>(casesOf<DrawKeyMode>(), bind(&PresentSettings::draw, &Draw::keyMode));
    keyMode->setObjectName("keyMode");
    onRefresh([keyMode] { keyMode->refresh(); });
    add(box, row(L("キーの使い方"), keyMode));

    // The tiles' notes carry the tools' letters, so a new letter builds them again.
    auto* tools = new Rebuilt(
        [d] {
            std::string sig;
            // The separator after each key also marks the empty ones, so moving a letter from one
            // tool to the next changes the signature: "a" then nothing differs from nothing then
            // "a".
            for (const auto& [tool, name] : EnumCases<DrawTool>::cases) sig += d().key(tool) + "\x1f";
            return sig;
        },
        [this, d]() -> QWidget* {
            std::map<DrawTool, std::string> notes;
            for (const auto& [tool, name] : EnumCases<DrawTool>::cases) notes[tool] = L("キー %@", d().key(tool));
            // Replacing the tiles loses no choice: the chosen tool lives in the settings, and the
            // new tiles are bound to the same field.
            auto* tiles = new ChoiceTiles<DrawTool>(casesOf<DrawTool>(), bind(&PresentSettings::draw, &Draw::tool), 4, notes);
            tiles->setObjectName("tool");
            return tiles;
        });
    onRefresh([tools] {
        // The order matters: refresh() may put new tiles in place of the old, so inner() is asked
        // for afterwards. A pointer to the tiles captured when the section was built would dangle
        // after the first rebuild.
        tools->refresh();
        static_cast<ChoiceTilesBase*>(tools->inner())->refresh();
    });
    add(box, row(L("最初の道具"), tools, true));

    auto* keys = new ToolKeyEditor(presentSettings(), s_.pane.recordingClaims(), s_.taps);
    keys->setObjectName("toolKeys");
    add(box, row(L("道具のキー"), keys, true));

    auto* colors = line(10);
    colors->setObjectName("colors");
    // The binding counts from 0, the label and the object name from 1: "color1" is bound with
    // index 0 and "color5" with index 4.
    for (std::size_t i = 0; i < 5; ++i) {
        auto* well = new ColorWell(colorBinding(&PresentSettings::draw, &Draw::colors, i),
                                   L("%@ のキーの色", std::to_string(i + 1)));
        well->setObjectName(QString::fromStdString("color" + std::to_string(i + 1)));
        onRefresh([well] { well->update(); });
        add(colors, well);
    }
    add(colors, new ThemeLabel(L("色を押すと、色を選べます"), UIType::note(), Theme::sub));
    add(box, row(L("色（1〜5）"), colors));

    // The candidates: the choice is built again when the list changes; the editor keeps its popup.
    struct Candidates {
        // What differs between the line widths and the text sizes, so that one loop can build both
        // rows. The member pointers name the fields of Draw to read and the pane's methods to
        // call; they are applied to the live settings and to this pane only when used.
        const char* name;
        std::string label;
        std::string title;
        std::vector<double> Draw::*list;
        double Draw::*selected;
        DoubleRange range;
        std::vector<double> defaults;
        void (PresentPane::*change)(std::int64_t, double);
        void (PresentPane::*reset)();
    };
    // The defaults of the two lists have different sources: the widths take those of a freshly
    // made Draw, the text sizes are copied out of a constant range into a vector.
    const Candidates lists[] = {
        {"width", L("線の太さ"), L("線の太さの候補"), &Draw::widths, &Draw::width, Draw::widthRange, Draw{}.widths,
         &PresentPane::changeWidth, &PresentPane::resetWidths},
        {"textSize", L("文字の大きさ"), L("文字の大きさの候補"), &Draw::textSizeChoices, &Draw::textSize,
         Draw::textSizeRange, std::vector<double>(Draw::textSizes.begin(), Draw::textSizes.end()),
         &PresentPane::changeTextSize, &PresentPane::resetTextSizes},
    };
    for (const Candidates& c : lists) {
        auto* both = line(10);
        // The lists array ends with this function while Rebuilt keeps both callbacks, so they hold
        // copies: the signature just the member pointer, the maker the whole entry c.
        auto* choice = new Rebuilt([d, list = c.list] { return joined(d().*list); },
                                   [this, d, c]() -> QWidget* {
                                       std::vector<std::pair<double, std::string>> options;
                                       // Read from the model at each build, so the segments match
                                       // the list whose signature caused the rebuild.
                                       for (double v : d().*c.list) options.emplace_back(v, candidateLabel(v));
                                       auto* seg = new SegmentedChoice<double>(options, bind(&PresentSettings::draw, c.selected));
                                       seg->setObjectName(c.name);
                                       return seg;
                                   });
        add(both, choice);
        // Made once, with the list as it is now; later lists arrive through setValues. The
        // callbacks call the entry's methods on this pane: for the widths, an edit of the
        // candidate at index 1 to 5 becomes changeWidth(1, 5).
        auto* editor = new CandidateEditor(
            c.title, d().*c.list, c.range, c.defaults,
            [this, change = c.change](std::int64_t i, double v) { (this->*change)(i, v); },
            [this, reset = c.reset] { (this->*reset)(); });
        // The "presentcandidates" snapshot finds the width editor by the name "widthEditor". Under
        // another name its picture would be taken without the popup.
        editor->setObjectName(QString::fromStdString(std::string(c.name) + "Editor"));
        add(both, editor);
        // The choice is rebuilt first if the list changed, and only then is the selection
        // refreshed on whatever widget is inside now. The editor gets the same list in the same
        // pass, so the two cannot show different candidates.
        onRefresh([choice, editor, d, list = c.list] {
            choice->refresh();
            static_cast<SegmentedChoiceBase*>(choice->inner())->refresh();
            editor->setValues(d().*list);
        });
        add(box, row(c.label, both));
    }

    auto* toolbar = column(6);
    // Only a Mac keeps a window out of screen recordings.
    auto* show = checkBox(s_.macDesktop ? L("ツールバーを出す（録画・画面共有には映りません）")
                                        : L("ツールバーを出す（録画・画面共有にも映ります）"),
                          bind(&PresentSettings::draw, &Draw::showToolbar), "showToolbar");
    // Aligned left, the box and the choice under it keep their own widths; with no alignment they
    // would fill the column.
    add(toolbar, show, Qt::AlignLeft);
    auto* position = new SegmentedChoice<ToolbarPosition>(casesOf<ToolbarPosition>(),
                                                          bind(&PresentSettings::draw, &Draw::toolbarPosition));
    position->setObjectName("toolbarPosition");
    add(toolbar, position, Qt::AlignLeft);
    onRefresh([show, position, d] {
        show->setChecked(d().showToolbar);
        // With the toolbar off its position cannot be picked, but the stored position is left
        // alone and is there again when the toolbar is turned on.
        position->setEnabled(d().showToolbar);
        position->refresh();
    });
    add(box, row(L("ツールバー"), toolbar));

    // These cases are fixed and the tiles carry no notes from the settings, so they are refreshed
    // in place and need no Rebuilt around them.
    auto* clear = new ChoiceTiles<DrawAutoClear>(casesOf<DrawAutoClear>(), bind(&PresentSettings::draw, &Draw::autoClear), 3);
    clear->setObjectName("autoClear");
    onRefresh([clear] { clear->refresh(); });
    add(box, row(L("描いたもの"), clear, true));

    auto* pressure = checkBox(L("ペンタブレットの筆圧で太さを変える"), bind(&PresentSettings::draw, &Draw::pressure), "pressure");
    onRefresh([pressure, d] { pressure->setChecked(d().pressure); });
    auto* pressureBox = column(6);
    add(pressureBox, pressure, Qt::AlignLeft);
    add(box, row("", pressureBox));

    // The cast counts on note() making a ThemeLabel. The help text is asked for again at every
    // refresh, so it is not frozen at its first wording.
    auto* help = static_cast<ThemeLabel*>(note(drawKeyHelp()));
    help->setObjectName("keyHelp");
    onRefresh([this, help] { help->setText(drawKeyHelp()); });
    add(box, help);
    return box;
}

// --- ホワイトボード ---------------------------------------------------------------------------------------

QWidget* PresentPane::whiteboardSection() {
    using Board = PresentSettings::Whiteboard;
    auto* box = column(12);
    box->setObjectName("whiteboardSection");
    // A yes-or-no setting shown as two named segments: false is the white board, true the black
    // one.
    auto* ground = new SegmentedChoice<bool>({{false, L("白")}, {true, L("黒")}}, bind(&PresentSettings::whiteboard, &Board::dark));
    ground->setObjectName("dark");
    add(box, row(L("面の色"), ground));
    auto* pattern = new SegmentedChoice<BoardPattern>(casesOf<BoardPattern>(), bind(&PresentSettings::whiteboard, &Board::pattern));
    pattern->setObjectName("pattern");
    add(box, row(L("地"), pattern));
    onRefresh([ground, pattern] {
        ground->refresh();
        pattern->refresh();
    });
    add(box, note(L("カーソルのある画面を覆って描きます。道具とキーは「画面に描く」と同じです。描いたものはこの Mac に残り、次に開くと続きから描けます。")));
    add(box, note(L("ツールバーの左右の矢印か ← → でページを切り替え、「ページを追加」のボタンでページを足します。⌘S か書き出しのボタンで、今のページを PNG にしてデスクトップに書き出します。")));
    return box;
}

// --- カーソルの強調 ---------------------------------------------------------------------------------------

QWidget* PresentPane::cursorSection() {
    using Cursor = PresentSettings::Cursor;
    auto* box = column(12);
    box->setObjectName("cursorSection");
    auto* style = new SegmentedChoice<CursorStyle>(casesOf<CursorStyle>(), bind(&PresentSettings::cursor, &Cursor::style));
    style->setObjectName("style");
    add(box, row(L("形"), style));
    // The type is written out because the literals are whole numbers: they have to become doubles
    // to match the field behind the binding.
    auto* size = new SegmentedChoice<double>(valuesWith<double>({32, 48, 72, 110}, &whole), bind(&PresentSettings::cursor, &Cursor::size));
    size->setObjectName("size");
    add(box, row(L("大きさ"), size));
    auto* well = new ColorWell(colorBinding(&PresentSettings::cursor, &Cursor::color), L("強調の色"));
    well->setObjectName("color");
    add(box, row(L("色"), well));
    // The setting is a fraction and only the label is a percentage: picking the middle segment
    // stores 0.45, not 45.
    auto* opacity = new SegmentedChoice<double>(valuesWith<double>({0.25, 0.45, 0.7}, &percent),
                                                bind(&PresentSettings::cursor, &Cursor::opacity));
    opacity->setObjectName("opacity");
    add(box, row(L("濃さ"), opacity));
    auto* show = new SegmentedChoice<CursorShowMode>(casesOf<CursorShowMode>(), bind(&PresentSettings::cursor, &Cursor::show));
    show->setObjectName("show");
    add(box, row(L("出し方"), show));
    auto* ripple = checkBox(L("クリックした所に波紋を出す"), bind(&PresentSettings::cursor, &Cursor::ripple), "ripple");
    add(box, row("", ripple));
    // One callback for the whole section. The choices re-read their bindings, the well is
    // repainted, and the check box, which reads its value only when made, is given its tick by
    // hand.
    onRefresh([this, style, size, well, opacity, show, ripple] {
        style->refresh();
        size->refresh();
        well->update();
        opacity->refresh();
        show->refresh();
        ripple->setChecked(presentSettings().get().cursor.ripple);
    });
    add(box, note(L("オンにすると、すぐに出ます。キーを割り当てると、押すたびに出す・消すを切り替えます。描いているあいだは消します。")));
    return box;
}

// --- 休憩タイマー -----------------------------------------------------------------------------------------

QWidget* PresentPane::timerSection() {
    using Timer = PresentSettings::Timer;
    auto* box = column(12);
    box->setObjectName("timerSection");
    // As in the drawing section, t() reads the settings at each call, so the callbacks kept by the
    // controls see the current timer values.
    const auto t = [this]() -> const Timer& { return presentSettings().get().timer; };

    std::vector<std::pair<std::int64_t, std::string>> minutes;
    for (std::int64_t m : Timer::minuteChoices) minutes.emplace_back(m, L("%@分", std::to_string(m)));
    auto* length = new ChoiceTiles<std::int64_t>(minutes, bind(&PresentSettings::timer, &Timer::minutes), 4);
    length->setObjectName("minutes");
    onRefresh([length] { length->refresh(); });
    add(box, row(L("長さ"), length, true));

    auto* message = column(4);
    auto* entry = line(8);
    auto* field = new PromptField;
    field->setObjectName("message");
    field->setFont(UIType::body());
    field->setText(QString::fromStdString(t().message));
    field->setPlaceholderText(QString::fromStdString(L("休憩中です。{再開}に再開します")));
    field->setAccessibleName(QString::fromStdString(L("休憩タイマーの文")));
    field->setMinimumWidth(300);
    // Every keystroke is one write, so the add button and the chips follow the typing.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string now = text.toStdString();
        // The callback holds the text by reference, so it counts on write() running it before it
        // returns.
        write([&](PresentSettings& s) { s.timer.message = now; });
    });
    add(entry, field);
    inputFocusRing(field);
    auto* addButton = new ActionButton("add", L("プリセットに追加"), ActionKind::raised, [this] { addMessagePreset(); });
    addButton->setObjectName("addPreset");
    addButton->setToolTip(QString::fromStdString(L("今の文を下の候補に足します")));
    add(entry, addButton);
    add(message, entry);
    auto* presets = new Rebuilt(
        [t] {
            // The typed message is part of the signature because it decides which chip is lit, so
            // each keystroke builds the chips anew. The message ends with its own separator:
            // message "a" with "b" and "c" saved differs from message "b" with "a" and "c" saved.
            std::string sig = t().message + "\x1e";
            for (const auto& m : t().savedMessages) sig += m + "\x1f";
            return sig;
        },
        [this] { return messagePresets(); });
    presets->setObjectName("presets");
    add(message, presets);
    add(message, note(L("候補を押すと欄に入ります。{再開} は再開の時刻（例 15時30分）になります。")));
    onRefresh([this, field, addButton, presets, t] {
        // Only a change from elsewhere (a chip) is put into the field, so typing keeps its cursor.
        const QString now = QString::fromStdString(t().message);
        // setText does not emit textEdited, so filling the field from the model causes no second
        // write. It would also move the cursor to the end, hence the comparison first.
        if (field->text() != now) field->setText(now);
        // Asked at every refresh, so the button follows the message while it is typed and the list
        // while presets are added or deleted.
        addButton->setEnabled(canAddMessagePreset());
        presets->refresh();
    });
    add(box, row(L("文"), message, true));

    auto* size = new SegmentedChoice<double>({{0.75, L("小")}, {1.0, L("中")}, {1.4, L("大")}}, bind(&PresentSettings::timer, &Timer::size));
    size->setObjectName("size");
    add(box, row(L("文字の大きさ"), size));
    auto* well = new ColorWell(colorBinding(&PresentSettings::timer, &Timer::color), L("文字の色"));
    well->setObjectName("color");
    add(box, row(L("文字の色"), well));
    auto* backdrop = new SegmentedChoice<double>(valuesWith<double>({0.3, 0.6, 0.85}, &percent),
                                                 bind(&PresentSettings::timer, &Timer::backdropOpacity));
    backdrop->setObjectName("backdrop");
    add(box, row(L("背景の濃さ"), backdrop));

    auto* alerts = column(8);
    auto* sound = checkBox(L("終わったら音を鳴らす"), bind(&PresentSettings::timer, &Timer::sound), "sound");
    add(alerts, sound, Qt::AlignLeft);
    std::vector<std::pair<std::string, std::string>> sounds;
    // The name is the value that is stored, the label only what the segment shows.
    for (const auto& s : Timer::sounds()) sounds.emplace_back(s.name, s.label);
    // A binding made by hand: it reads the field like the others, but a pick goes through
    // chooseSound() and not straight into the setting.
    auto* soundName = new SegmentedChoice<std::string>(
        sounds, Binding<std::string>{[t] { return t().soundName; }, [this](const std::string& name) { chooseSound(name); }});
    soundName->setObjectName("soundName");
    add(alerts, soundName, Qt::AlignLeft);
    auto* warn = checkBox(L("残り1分で、音と画面の右上で知らせる（2分以上のとき）"), bind(&PresentSettings::timer, &Timer::warnOneMinute),
                          "warnOneMinute");
    add(alerts, warn, Qt::AlignLeft);
    add(box, row(L("知らせ"), alerts));

    onRefresh([size, well, backdrop, sound, soundName, warn, t] {
        size->refresh();
        well->update();
        backdrop->refresh();
        sound->setChecked(t().sound);
        // The sound can be chosen only while it is turned on. The one-minute warning stays
        // available either way, since by its label it also shows a notice on the screen.
        soundName->setEnabled(t().sound);
        soundName->refresh();
        warn->setChecked(t().warnOneMinute);
    });
    return box;
}

// Called by the Rebuilt in the timer section, which becomes the parent of the returned widget. The
// built-in messages come first and cannot be deleted, the saved ones follow with a delete button.
// A chip is lit when its whole text equals the current message; if none does, as while typing
// something new, no chip is lit.
QWidget* PresentPane::messagePresets() {
    auto* box = new QWidget;
    auto* flow = new FlowLayout(box, 6);
    const PresentSettings::Timer& t = presentSettings().get().timer;
    for (const std::string& text : PresentSettings::Timer::builtinMessages()) flow->addWidget(presetChip(text, text == t.message, false));
    for (const std::string& text : t.savedMessages) flow->addWidget(presetChip(text, text == t.message, true));
    return box;
}

// The look of a chip is settled when it is made. Picking or deleting one changes the settings, and
// with them the signature, so the change shows through new chips and not by altering this one.
QWidget* PresentPane::presetChip(const std::string& text, bool selected, bool removable) {
    auto* chip = new Panel(selected ? Theme::accent : Theme::ground, Theme::radius);
    chip->setObjectName("chip");
    // To the eye only the colours tell the chosen chip from the others; this states it in words
    // for assistive tools and for lookups.
    chip->setAccessibleDescription(selected ? "selected" : "");
    chip->setFixedHeight(28);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(10, 0, 10, 0);
    h->setSpacing(4);
    const ColorPair ink = selected ? Theme::accentInk : Theme::ink;
    // The text is captured by copy: the parameter may refer to an entry of the saved messages,
    // which can be changed or gone by the time of the click.
    auto* pick = new ChipText(text, ink, [this, text] { selectMessagePreset(text); }, chip);
    pick->setAccessibleName(QString::fromStdString(L("文を「%@」にする", text)));
    h->addWidget(pick);
    if (removable) {
        // The icon takes the accent's ink on a lit chip, as the text does, and the quieter sub
        // colour otherwise, so it stays readable on either ground.
        auto* remove = new ChipIcon("delete", selected ? Theme::accentInk : Theme::sub, [this, text] { deleteMessagePreset(text); }, chip);
        remove->setObjectName("delete");
        remove->setToolTip(QString::fromStdString(L("このプリセットを削除")));
        remove->setAccessibleName(QString::fromStdString(L("プリセット「%@」を削除", text)));
        h->addWidget(remove);
    }
    return chip;
}

} // namespace varnok
