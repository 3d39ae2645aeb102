/*
 * Builds the window settings pane: a title row with tabs, a status strip, a scrolled page of
 * controls and, beside the grab tab, a figure of the corners. Pages are not updated in place;
 * rebuild() discards the old one and makes another from the model's WindowSettings, the stored tab
 * and the cached btt_, last_ and problem_. An edit through write() changes a copy, has it checked
 * and only then sets the model. Settings changes and a repeating tick while the pane is visible
 * lead back to rebuild(), so a page's widgets must not hold state that has to last.
 */
#include "window/views/WindowPane.h"

#include "look/AppPicker.h"
#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/DiscardLater.h"
#include "look/MIcon.h"
#include "look/SegmentedChoice.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/WindowModsPicker.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/FileInfo.h"
#include "platform/UserDefaults.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

namespace varnok {

namespace {

// A filled area of one theme colour, a line or a column's ground.
class Fill final : public QWidget {
public:
    // The colour pair is kept and resolved in paintEvent, so a theme change needs only a repaint.
    // The subscription is a member because its callback captures this widget.
    Fill(ColorPair color, QWidget* parent = nullptr) : QWidget(parent), color_(color) {
        themed_ = Theme::onChange([this] { update(); });
    }
    // With nullopt nothing is painted and the parent's ground shows through, while the widget
    // keeps its place in the layout. The status strip uses this when it has nothing to report.
    void setColor(std::optional<ColorPair> color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!color_) return;
        QPainter p(this);
        p.fillRect(rect(), color_->now());
    }

private:
    std::optional<ColorPair> color_;
    Subscription themed_;
};

QWidget* line(QWidget* parent) {
    auto* w = new Fill(Theme::line, parent);
    w->setFixedHeight(1);
    return w;
}

ThemeLabel* note(const std::string& text, QWidget* parent, ColorPair color = Theme::sub) {
    auto* l = new ThemeLabel(text, UIType::note(), color, parent);
    l->setWordWrap(true);
    return l;
}

// The pair is resolved to one colour here; a rebuilt pane makes its icons anew with the colours of
// that moment.
MIcon* icon(const char* name, ColorPair color, QWidget* parent, double size = 16, bool fill = true) {
    auto* i = new MIcon(name, size, fill, 400, parent);
    i->setColor(color.now());
    return i;
}

// An icon and a wrapping text, aligned on the text's first line.
QWidget* iconLine(const char* name, ColorPair iconColor, const std::string& text, ColorPair textColor, QWidget* parent) {
    // A null name leaves the icon out, and the text then starts at the left edge. The text has the
    // stretch, so it takes the remaining width and wraps there.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    if (name) h->addWidget(icon(name, iconColor, row), 0, Qt::AlignTop);
    h->addWidget(note(text, row, textColor), 1);
    return row;
}

// Takes over the content widgets, whatever parent they came with: each is moved under the box and
// goes away with it. Callers can therefore build controls without a parent inside the braces. The
// order in the list is the order from top to bottom.
QWidget* section(const std::string& title, std::initializer_list<QWidget*> content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(new ThemeLabel(title, UIType::bodyBold(), Theme::ink, box));
    for (QWidget* w : content) {
        w->setParent(box);
        v->addWidget(w);
    }
    return box;
}

QWidget* indented(QWidget* inner, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(20, 0, 0, 0);
    inner->setParent(box);
    h->addWidget(inner);
    return box;
}

std::string cornerNote(ResizeCorner c) {
    return c == ResizeCorner::bottomRight
               ? L("どこでつかんでも右下の角を動かします。左上は動きません。カーソルを左・上へ動かすと縮み、右・下へ動かすと広がります。")
               : L("つかんだ所にいちばん近い角を動かします。反対の角は動きません。");
}

std::string raiseLabel(WindowSettings::RaiseMode m) {
    switch (m) {
    case WindowSettings::RaiseMode::never: return L("出さない");
    case WindowSettings::RaiseMode::sameApp: return L("同じアプリのときだけ");
    case WindowSettings::RaiseMode::always: return L("いつも");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new mode lacks its text.
    return {};
}

std::string raiseNote(WindowSettings::RaiseMode m) {
    switch (m) {
    case WindowSettings::RaiseMode::never: return L("どのウインドウも、重なりの順を変えずに動かします。");
    case WindowSettings::RaiseMode::sameApp:
        return L("今使っているアプリのウインドウは、前に出して動かします。ほかのアプリのウインドウは、後ろのまま動かします。");
    case WindowSettings::RaiseMode::always: return L("ほかのアプリのウインドウも前に出し、そのアプリに切り替えます。");
    }
    return {};
}

// The 2 × 2 window of the corner figure.
class CornerGrid final : public QWidget {
public:
    CornerGrid(ResizeCorner corner, QWidget* parent) : QWidget(parent), corner_(corner) {
        setFixedSize(252, 168);
        setAccessibleName(QString::fromStdString(L("ウインドウを縦横2つずつに分けた図。つかんだ所にいちばん近い角が動きます")));
        themed_ = Theme::onChange([this] { update(); });
    }
    ResizeCorner corner() const { return corner_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.setClipPath(clip);
        p.fillRect(rect(), Theme::ground.now());
        const double w = width() / 2.0, h = height() / 2.0;
        // The dividers sit just before the middle: at 252 × 168 the halves are 126 and 84, so the
        // lines are drawn at y 83 and x 125. The cell at row 1, column 1 then starts at (126, 84).
        p.fillRect(QRectF(0, h - 1, width(), 1), Theme::line.now());
        p.fillRect(QRectF(w - 1, 0, 1, height()), Theme::line.now());
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                const auto [name, color] = WindowPane::figureCell(corner_, r, c);
                MIcon::paint(p, QRectF(c * w, r * h, w, h), name, 18, false, 400, color);
            }
    }

private:
    ResizeCorner corner_;
    Subscription themed_;
};

} // namespace

// The list is built at the first call and kept. Its ids are the strings stored under tabKey and
// compared in rebuild(), so renaming one makes a stored choice fall back to the grab tab.
const std::vector<PaneTab>& WindowPane::tabs() {
    static const std::vector<PaneTab> list{
        {"grab", L("つかんで動かす"), std::nullopt, false},
        {"snap", L("端へ寄せる"), std::nullopt, false},
        {"keys", L("キーで並べる"), std::nullopt, false},
    };
    return list;
}

// Formats a time of day for the language in use; an empty locale id means the system's default.
// ICU counts in milliseconds, hence the factor: 1.5 seconds becomes 1500. If ICU can't supply a
// formatter the text is empty, and the caller shows empty brackets.
std::string WindowPane::timeText(TimePoint at) {
    const std::string& id = Localization::current().locale;
    const icu::Locale locale = id.empty() ? icu::Locale::getDefault() : icu::Locale(id.c_str());
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    if (!f) return {};
    icu::UnicodeString out;
    f->format(at * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

// Builds only the lasting frame: title row, figure column, status strip and scroll area. The strip
// and the figure column start without content, and the closing rebuild() fills them, so the
// widgets it uses must all exist by then. Choosing a tab stores its id first and rebuilds second,
// because rebuild() reads the tab back from the defaults.
WindowPane::WindowPane(Services services, QWidget* parent) : QWidget(parent), s_(std::move(services)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* title = new QWidget(this);
    auto* th = new QHBoxLayout(title);
    th->setContentsMargins(24, 16, 24, 16);
    th->setSpacing(24);
    th->addWidget(new ThemeLabel(L("ウインドウ"), UIType::heading(), Theme::ink, title));
    tabs_ = new PaneTabs(tabs(), {[this] { return storedTab(); },
                                  [this](const std::string& id) {
                                      s_.defaults.set(tabKey, id);
                                      rebuild();
                                  }},
                         title);
    th->addWidget(tabs_);
    th->addStretch(1);
    v->addWidget(title);
    v->addWidget(line(this));

    auto* body = new QWidget(this);
    auto* bh = new QHBoxLayout(body);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(0);
    figureColumn_ = new Fill(Theme::surface, body);
    figureColumn_->setFixedWidth(300);
    auto* figureLayout = new QVBoxLayout(figureColumn_);
    figureLayout->setContentsMargins(24, 24, 24, 24);
    figureLayout->addStretch(1);
    bh->addWidget(figureColumn_);
    auto* settings = new QWidget(body);
    column_ = new QVBoxLayout(settings);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    status_ = new Fill(Theme::warnSoft, settings);
    status_->setObjectName("status");
    status_->setMinimumHeight(34);
    auto* sh = new QHBoxLayout(status_);
    sh->setContentsMargins(24, 8, 24, 8);
    sh->setSpacing(6);
    column_->addWidget(status_);
    scroll_ = new QScrollArea(settings);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column_->addWidget(scroll_, 1);
    bh->addWidget(settings, 1);
    v->addWidget(body, 1);

    // A settings change can come from outside this pane, so the conflicts are read again and the
    // whole page is remade. A change of the tap's state concerns the strip alone and leaves the
    // page's controls untouched.
    watches_.push_back(s_.pane.windowSettings().observe([this] {
        btt_ = s_.pane.bttConflicts();
        rebuild();
    }));
    watches_.push_back(s_.pane.windowTapFailed().observe([this] { refreshStatus(); }));
    rebuild();
}

// The tick's callback captures this, so it is stopped before the members go.
WindowPane::~WindowPane() { tick_.cancel(); }

// A missing entry means the grab tab. An unknown stored id is returned as it is, and rebuild()
// treats it like grab.
std::string WindowPane::storedTab() const { return s_.defaults.string(tabKey).value_or("grab"); }

// The way an edit reaches the model. The change is made on a copy, and problem() judges the result
// as a whole, so a refused edit leaves the model as it was and its message appears in the grab
// tab. Returns whether the change was accepted.
bool WindowPane::write(const std::function<void(WindowSettings&)>& change) {
    WindowSettings copy = s_.pane.windowSettings().get();
    change(copy);
    if (auto message = copy.problem()) {
        problem_ = message;
        // The control that was used shows the model's value again.
        rebuild();
        return false;
    }
    // Cleared before the model is set, since the settings observer may rebuild the page and would
    // otherwise show the old refusal once more.
    problem_.reset();
    s_.pane.windowSettings().set(copy);
    rebuild();
    return true;
}

// Polls what the pane is not told about: the conflict list and the drag's latest result. last_ is
// renewed only here, so a finished drag shows up with the next tick and not at once.
void WindowPane::tick() {
    btt_ = s_.pane.bttConflicts();
    if (s_.lastResult) last_ = s_.lastResult();
    rebuild();
}

// The tick runs only while the pane is visible; hideEvent stops it. The active() check keeps a
// repeated show from starting a second timer. Conflicts are read at once, so that the strip is
// right before the first tick.
void WindowPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    btt_ = s_.pane.bttConflicts();
    if (!tick_.active()) tick_ = s_.scheduler.every(tickSeconds, [this] { tick(); });
    refreshStatus();
}

void WindowPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_.cancel();
}

// Shows one message at most, and the order is the priority: a conflict hides the missing
// permission. The permission message also needs some window function to be on, since a failed tap
// doesn't matter while none is used.
void WindowPane::refreshStatus() {
    auto* row = static_cast<QHBoxLayout*>(status_->layout());
    // takeAt() hands the layout item to the caller, so it is deleted here. The widget is a
    // separate object and goes through discardLater.
    while (QLayoutItem* item = row->takeAt(0)) {
        discardLater(item->widget(), this);
        delete item;
    }
    const WindowSettings& w = s_.pane.windowSettings().get();
    auto* fill = static_cast<Fill*>(status_);
    if (!btt_.empty()) {
        std::string joined;
        // The separator comes only before the second and later names: A and B become A・B.
        for (const auto& name : btt_) joined += (joined.empty() ? "" : "・") + name;
        row->addWidget(iconLine("warning", Theme::warn,
                                L("BetterTouchTool の%@も動いています。BetterTouchTool の設定で「Window Moving & Resizing」をオフにしてください。", joined),
                                Theme::ink, status_));
        fill->setColor(Theme::warnSoft);
    } else if (w.anyOn() && s_.pane.windowTapFailed().get()) {
        row->addWidget(iconLine("error", Theme::stop,
                                L("アクセシビリティの許可がないため、ウインドウを動かせません。上の案内から許可してください。"),
                                Theme::ink, status_));
        fill->setColor(Theme::warnSoft);
    } else {
        // The blank text keeps a line of the note font in the strip, so the page below doesn't
        // jump when a one-line message comes or goes.
        row->addWidget(note(" ", status_, Theme::ink));
        fill->setColor(std::nullopt);
    }
}

// Remakes everything that depends on settings, tab or status. It is often called from a control on
// the very page it replaces, so the old widgets are handed to discardLater and not deleted on the
// spot. Pointers to widgets of a page must not be kept across a call.
void WindowPane::rebuild() {
    refreshStatus();
    tabs_->refresh();
    const std::string tab = storedTab();
    // Tests for the two other tabs and not for grab, so that an unknown id gets the figure
    // together with the grab page chosen below.
    const bool withFigure = tab != "snap" && tab != "keys";
    figureColumn_->setVisible(withFigure);
    if (figure_) {
        discardLater(figure_, this);
        figure_ = nullptr;
    }
    if (withFigure) {
        figure_ = makeFigure();
        figure_->setParent(figureColumn_);
        // The column's one stretch stays below; each figure takes the place above it.
        static_cast<QVBoxLayout*>(figureColumn_->layout())->insertWidget(0, figure_, 0, Qt::AlignTop);
    }

    // The position is read before the old page leaves, as taking it out resets the range. It is
    // set again at the end, where the scroll bar limits it to the new page's range; without this
    // each tick would throw the reader back to the top.
    const int keep = scroll_->verticalScrollBar()->value();
    if (content_) {
        // Out of the tree at once, so that nothing finds the old controls; gone after the event.
        scroll_->takeWidget();
        discardLater(content_, this);
    }
    auto* holder = new QWidget;
    auto* hh = new QHBoxLayout(holder);
    hh->setContentsMargins(24, 8, 24, 24);
    QWidget* page = tab == "snap" ? snapTab() : tab == "keys" ? keysTab() : grabTab();
    page->setMaximumWidth(640);
    page->setParent(holder);
    // No horizontal alignment: the page takes the column's width up to its maximum, from the left.
    hh->addWidget(page, 1, Qt::AlignTop);
    hh->addStretch(0);
    content_ = holder;
    content_->setObjectName(QString::fromStdString(tab == "snap" || tab == "keys" ? tab : "grab"));
    scroll_->setWidget(holder);
    scroll_->verticalScrollBar()->setValue(keep);
}

QWidget* WindowPane::grabTab() {
    const WindowSettings& w = s_.pane.windowSettings().get();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);

    // Listens to clicked and not toggled: clicked comes from the user's action, while setChecked()
    // doesn't send it, so filling in the model's value can't be taken for an edit. The field is a
    // member pointer, captured by value because the lambda outlives this call.
    auto toggle = [&](const std::string& text, bool WindowSettings::*field, const char* name) {
        auto* box = new ThemeCheckBox(text);
        box->setObjectName(name);
        box->setFont(UIType::body());
        box->setChecked(w.*field);
        connect(box, &QAbstractButton::clicked, this, [this, field](bool on) { bind(field).set(on); });
        return box;
    };
    // The modifier choice is disabled while its function is off, but still shows the stored keys.
    auto picker = [&](std::uint32_t WindowSettings::*field, bool on, const char* name) {
        auto* p = new WindowModsPicker(bind(field));
        p->setObjectName(name);
        p->setEnabled(on);
        return indented(p, nullptr);
    };
    v->addWidget(section(L("修飾キーで動かす"),
                         {toggle(L("修飾キーで、ウインドウを動かす"), &WindowSettings::move, "move"),
                          picker(&WindowSettings::moveMods, w.move, "moveMods")},
                         page));
    v->addWidget(section(L("修飾キーで大きさを変える"),
                         {toggle(L("修飾キーで、ウインドウの大きさを変える"), &WindowSettings::resize, "resize"),
                          picker(&WindowSettings::resizeMods, w.resize, "resizeMods")},
                         page));
    v->addWidget(section(L("大きさを変えるときに動かす角"),
                         {new SegmentedChoice<ResizeCorner>({{ResizeCorner::bottomRight, label(ResizeCorner::bottomRight)},
                                                             {ResizeCorner::nearest, label(ResizeCorner::nearest)}},
                                                            bind(&WindowSettings::corner)),
                          note(cornerNote(w.corner), nullptr)},
                         page));
    v->addWidget(section(L("大きさの変え方"),
                         {new SegmentedChoice<bool>({{true, L("窓ごと変える")}, {false, L("枠で見せる")}},
                                                    bind(&WindowSettings::resizeLive)),
                          note(w.resizeLive ? L("ドラッグしているあいだ、ウインドウの大きさをそのまま変えていきます。描き直しの重いアプリでは、少し遅れてついてきます。")
                                            : L("ドラッグしているあいだは枠だけがカーソルについていき、離したときに1回でその大きさにします。どのアプリでもなめらかに動きます。"),
                               nullptr)},
                         page));
    v->addWidget(section(L("つかみ方"),
                         {new SegmentedChoice<bool>({{true, L("なぞるだけ")}, {false, L("押し込んでドラッグ")}},
                                                    bind(&WindowSettings::hover)),
                          note(w.hover ? L("修飾キーを押したまま、カーソルを動かすだけでつかみます（BetterTouchTool と同じ）。押し込んでドラッグしても動きます。")
                                       : L("修飾キーを押したまま、押し込んでドラッグしたときだけつかみます。"),
                               nullptr)},
                         page));

    // The same place holds either the refusal of the last edit or the standing hint, under one
    // object name. The refusal stays through ticks until an edit is accepted.
    QWidget* refusal = problem_ ? iconLine("error", Theme::stop, *problem_, Theme::stop, page)
                                : note(L("押し込んでつかんだときは、クリックをアプリへ渡しません。⌥ は macOS のタイル表示が使うので選べません。"), page);
    refusal->setObjectName("refusal");
    v->addWidget(refusal);

    auto* result = new QWidget(page);
    result->setObjectName("lastResult");
    auto* rh = new QHBoxLayout(result);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(6);
    rh->addWidget(note(L("最後の操作"), result), 0, Qt::AlignTop);
    // Three parts when there is a result: a mark for success or failure, the text and the time in
    // brackets. Before the first result only a plain sentence stands there.
    if (!last_) {
        rh->addWidget(note(L("まだ修飾キーでつかんでいません"), result), 1);
    } else {
        rh->addWidget(icon(last_->ok ? "check_circle" : "error", last_->ok ? Theme::good : Theme::stop, result), 0, Qt::AlignTop);
        rh->addWidget(note(last_->text + "（" + timeText(last_->at) + "）", result, Theme::ink), 1);
    }
    v->addWidget(result);

    using Raise = WindowSettings::RaiseMode;
    // The mode is read and set through raiseMode() and setRaiseMode(), not as a single field, so
    // it needs a binding of its own. Its setter goes through write() and is checked like other
    // edits.
    Binding<Raise> raise{[this] { return s_.pane.windowSettings().get().raiseMode(); },
                         [this](const Raise& m) { write([&](WindowSettings& s) { s.setRaiseMode(m); }); }};
    v->addWidget(section(L("つかんだウインドウを前に出す"),
                         {new SegmentedChoice<Raise>({{Raise::never, raiseLabel(Raise::never)},
                                                      {Raise::sameApp, raiseLabel(Raise::sameApp)},
                                                      {Raise::always, raiseLabel(Raise::always)}},
                                                     raise),
                          note(raiseNote(w.raiseMode()), nullptr)},
                         page));
    v->addWidget(excludedSection());
    return page;
}

QWidget* WindowPane::excludedSection() {
    const WindowSettings& w = s_.pane.windowSettings().get();
    auto* box = new QWidget;
    box->setObjectName("excluded");
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(new ThemeLabel(L("効かせないアプリ"), UIType::bodyBold(), Theme::ink, box));
    v->addWidget(note(L("このアプリのウインドウでは、修飾キーのドラッグをそのままアプリへ渡します（Photoshop など、⌃ のドラッグを使うアプリ）。"), box));
    // A map: ascending bundle identifiers.
    for (const auto& [id, stored] : w.excluded) {
        auto* row = new QWidget(box);
        row->setObjectName(QString::fromStdString(id));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        // The stored name is the fallback for an application that can't be found now, so its row
        // can still be read and removed. A found one shows its icon and current display name, or
        // the path's file name when there is no file service.
        const auto path = s_.apps ? s_.apps->applicationPath(id) : std::nullopt;
        std::string shown = stored;
        if (path) {
            h->addWidget(new AppIconView(s_.files, *path, 18, row));
            shown = s_.files ? s_.files->displayName(*path) : path->filename().string();
        }
        auto* name = new ThemeLabel(shown, UIType::body(), Theme::ink, row);
        name->setObjectName("name");
        h->addWidget(name);
        h->addStretch(1);
        // The id is copied into the lambda, since the map entry it came from is erased by the
        // click. write() then rebuilds the page, which removes this row with its button.
        auto* remove = new ActionButton("delete", "", ActionKind::ghost, [this, id = id] {
            write([&](WindowSettings& s) { s.excluded.erase(id); });
        }, row);
        remove->setObjectName("remove");
        remove->setToolTip(QString::fromStdString(L("この行を削除")));
        remove->setAccessibleName(QString::fromStdString(L("削除")));
        h->addWidget(remove);
        v->addWidget(row);
    }
    auto* add = new ActionButton("add_circle", L("アプリを追加…"), ActionKind::sub, [this] { addExcluded(); }, box);
    add->setObjectName("add");
    v->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

// Adds the first application chosen. A cancelled dialog, an empty choice or an application without
// a bundle identifier ends here without touching the settings.
void WindowPane::addExcluded() {
    // The system's applications: its bundles, on Linux its desktop entries.
    const auto chosen = AppPicker::choose(s_.dialogs, s_.apps, s_.files, L("選択"));
    if (!chosen || chosen->empty()) return;
    const std::filesystem::path& app = chosen->front();
    const auto id = s_.files ? s_.files->bundleIdentifier(app) : std::nullopt;
    if (!id || id->empty()) return;
    // s_.files can't be null here: without it id would be empty and the function would have
    // returned.
    const std::string name = withoutAppSuffix(s_.files->displayName(app));
    write([&](WindowSettings& s) {
        // An application listed under the other form of its id keeps that one row.
        if (auto listed = platform::findApp(s.excluded, *id); listed != s.excluded.end()) listed->second = name;
        else s.excluded[*id] = name;
    });
}

// Gives the symbol and colour for one cell, counted from the top left. With bottomRight each cell
// has the same arrow and only row 1, column 1 is in the accent colour; the others get half the
// alpha, so 1.0 becomes 0.5. With nearest, each cell takes its own symbol from the table, in the
// accent colour.
std::pair<std::string, QColor> WindowPane::figureCell(ResizeCorner corner, int row, int column) {
    if (corner == ResizeCorner::bottomRight) {
        QColor dim = Theme::sub.now();
        dim.setAlphaF(dim.alphaF() * 0.5f);
        return {"south_east", row == 1 && column == 1 ? Theme::accent.now() : dim};
    }
    return {cells[row][column], Theme::accent.now()};
}

// Returned without a parent; rebuild() puts it into the figure column at once. The corner is read
// now and fixed in the grid, so a new choice needs a new figure.
QWidget* WindowPane::makeFigure() {
    const ResizeCorner corner = s_.pane.windowSettings().get().corner;
    auto* box = new QWidget;
    box->setObjectName("figure");
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* heading = new ThemeLabel(corner == ResizeCorner::bottomRight ? L("どこでつかんでも、右下の角が動きます")
                                                                       : L("つかむ場所で、動く角が決まります"),
                                   UIType::bodyBold(), Theme::ink, box);
    heading->setObjectName("heading");
    heading->setWordWrap(true);
    v->addWidget(heading);
    auto* grid = new CornerGrid(corner, box);
    grid->setObjectName("grid");
    v->addWidget(grid);
    v->addWidget(note(L("大きさを変えるときに動かす角は、右の「大きさを変えるときに動かす角」で選びます。どちらも、縦と横を一度に変えられます。"), box));
    v->addWidget(note(L("動かすときは、ウインドウのどこをつかんでも同じです。"), box));
    return box;
}

QWidget* WindowPane::snapTab() {
    const WindowSettings& w = s_.pane.windowSettings().get();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);
    auto* snap = new ThemeCheckBox(L("修飾キーで動かして画面の端で離すと、寄せる"));
    snap->setObjectName("snap");
    snap->setFont(UIType::body());
    snap->setChecked(w.snap);
    connect(snap, &QAbstractButton::clicked, this, [this](bool on) { bind(&WindowSettings::snap).set(on); });
    auto* width = new QWidget;
    width->setObjectName("width");
    auto* wv = new QVBoxLayout(width);
    wv->setContentsMargins(0, 0, 0, 0);
    wv->setSpacing(8);
    wv->addWidget(new SegmentedChoice<bool>({{false, L("ふつう")}, {true, L("広い")}}, bind(&WindowSettings::snapWide), width));
    wv->addWidget(note(L("左右の端で半分、四隅で4分の1、上の端でいっぱいにします。寄せる場所に来ると、見本の枠が出ます。寄せたウインドウをまた動かすと、元の大きさに戻ります。2つの画面の境目では寄せません。「広い」は端から 12 pt、「ふつう」は 6 pt で寄せます。"), width));
    // Snapping happens during a move by modifier key, so the width choice is live only with both
    // switches on. With snap on and move off it is dimmed, while the snap box itself stays usable
    // and the warning below names the reason.
    const bool live = w.snap && w.move;
    width->setEnabled(live);
    if (!live) {
        auto* dim = new QGraphicsOpacityEffect(width);
        dim->setOpacity(0.5);
        // The widget takes ownership of the effect. The page is remade on a change, so the effect
        // never has to be taken off again.
        width->setGraphicsEffect(dim);
    }
    v->addWidget(section(L("端へ寄せる"), {snap, indented(width, nullptr)}, page));
    // A blank note stands in when there is nothing to warn about, so the object name is present in
    // both cases. The cast gives both branches one type.
    QWidget* warning = w.move ? static_cast<QWidget*>(note(" ", page, Theme::ink))
                              : iconLine("warning", Theme::warn,
                                         L("「つかんで動かす」の「修飾キーで、ウインドウを動かす」がオフのあいだは、寄せません。"),
                                         Theme::ink, page);
    warning->setObjectName("snapWarning");
    v->addWidget(warning);
    return page;
}

} // namespace varnok
