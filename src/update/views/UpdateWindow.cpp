/*
 * Shows an UpdateModel in a window of one fixed width and sends clicks back to it. The view
 * watches the model's phase, notes and loaded flag; on a change of any of them it drops its whole
 * body and builds a new one, so no text or bar is updated in place. Colours travel as light and
 * dark pairs and are resolved while painting, so a change of look needs no rebuild. View and
 * window share ownership of the model, while the buttons refer to it weakly. Closing the window
 * tells the model, and the model can ask the window to close.
 */
#include "update/views/UpdateWindow.h"

#include "update/Versions.h"

#include "base/L10n.h"
#include "look/MIcon.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnok::UpdatePrompt {

namespace {

// A bare pointer that owns nothing. The destructor and closeEvent clear it only while it still
// names their own window, so a window going away late does not wipe out its successor.
UpdateWindow* currentWindow = nullptr;

QColor resolved(const ColorPair& c) { return c.resolve(Theme::look()); }

// main is filled with the accent, sub with the hover colour, and text has no ground at all.
enum class Kind { main, sub, text };

// The window's own button: a rounded label in the palette, the whole rectangle taking clicks.
class UpdateButton final : public QAbstractButton {
public:
    UpdateButton(const std::string& text, Kind kind, Palette p, QWidget* parent)
        : QAbstractButton(parent), kind_(kind), p_(p) {
        setText(QString::fromStdString(text));
        setFont(UIType::font(13, kind == Kind::main ? QFont::DemiBold : QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button but a click does not move the focus to it, so the focus stays
        // where it was.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(this->text());
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // The padding on either side. A label 60 wide gives a button 88 wide, or 68 for the text
        // kind, which has no filled shape to keep clear of.
        const int side = kind_ == Kind::text ? 4 : 14;
        return {m.horizontalAdvance(text()) + 2 * side, m.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so ground and label fade together while the button is held
        // down.
        painter.setOpacity(isDown() ? 0.8 : 1.0);
        if (kind_ != Kind::text) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(resolved(kind_ == Kind::main ? p_.accent : p_.hover));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        painter.setPen(resolved(kind_ == Kind::main ? p_.accentInk : kind_ == Kind::sub ? p_.ink : p_.sub));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Kind kind_;
    Palette p_;
};

// A capsule track with the fraction filled, never narrower than 6.
class ProgressLine final : public QWidget {
public:
    ProgressLine(double fraction, Palette p, QWidget* parent) : QWidget(parent), fraction_(fraction), p_(p) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QString::fromStdString(L("進み具合")));
        // Clamped first, then cut and not rounded: 0.999 reads as 99%, so 100% is announced only
        // for a full bar, and a fraction of 1.7 still reads as 100%.
        const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
        setAccessibleDescription(QString::number(percent) + "%");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double w = width();
        painter.setBrush(resolved(p_.hover));
        painter.drawRoundedRect(QRectF(0, 0, w, 6), 3, 3);
        const double filled = fraction_ <= 0 ? 0 : fraction_ > 1 ? w : fraction_ * w;
        painter.setBrush(resolved(p_.accent));
        painter.drawRoundedRect(QRectF(0, 0, std::max(6.0, filled), 6), 3, 3);
    }

private:
    double fraction_;
    Palette p_;
};

// A rounded panel of one colour behind what it holds.
class Panel final : public QWidget {
public:
    Panel(ColorPair fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolved(fill_));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    ColorPair fill_;
};

// The program's mark: the keyboard glyph on an accent tile.
class AppMark final : public QWidget {
public:
    // The tile is 48 wide with 2 left free on each side. The header's text column is calculated
    // from this 52, so the two change together.
    AppMark(Palette p, QWidget* parent) : QWidget(parent), p_(p) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolved(p_.accent));
        painter.drawRoundedRect(QRectF(2, 2, 48, 48), 11, 11);
        MIcon::paint(painter, QRectF(2, 2, 48, 48), "keyboard_command_key", 30, false, 400, resolved(p_.accentInk));
    }

private:
    Palette p_;
};

// A filled circle with a check cut out of it, in the colour it is shown in.
QImage checkImage(const QColor& color) {
    // Twice the size it is shown at, so it stays sharp on a display with two pixels to the point.
    // The format needs alpha, since both the surroundings and the mark are transparent.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    // Clear erases what the pen covers, whatever the pen's colour, so the ground shows through the
    // mark. It is done in an image of its own because on the widget it would erase the ground as
    // well.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen pen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Drawn with the origin at the bottom left.
    QPainterPath mark;
    // The subtraction turns the heights over for Qt, whose origin is at the top: the stroke runs
    // from (9, 15.5) down to (14, 20.5) and up to (23, 11).
    mark.moveTo(9, 32 - 16.5);
    mark.lineTo(14, 32 - 11.5);
    mark.lineTo(23, 32 - 21);
    painter.drawPath(mark);
    return image;
}

class CheckMark final : public QWidget {
public:
    CheckMark(ColorPair color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Made anew at every paint, so the colour follows the look. The smooth transform is for
        // halving the image.
        painter.drawImage(QRectF(0, 0, 16, 16), checkImage(resolved(color_)));
    }

private:
    ColorPair color_;
};

// The parent owns the label. Wrapping is on unless a caller turns it off for text that has to stay
// on one line.
ThemeLabel* label(const std::string& text, QFont font, ColorPair color, QWidget* parent, bool wrap = true) {
    auto* l = new ThemeLabel(text, font, color, parent);
    l->setWordWrap(wrap);
    return l;
}

// The layout comes without a parent. The caller has to add it to another layout, which then owns
// it and places its widgets.
QHBoxLayout* row() {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    return r;
}

} // namespace

Palette Palette::of(const std::optional<Tint>& tint) {
    Palette p;
    p.ground = pair({0xFFFFFF}, {0x1F2226});
    p.surface = pair({0xF1F2F4}, {0x2A2E33});
    p.hover = pair({0xE6E8EB}, {0x343940});
    p.line = pair({0xD9DCE0}, {0x3D434A});
    p.ink = pair({0x1D2329}, {0xE8EAED});
    p.sub = pair({0x5D6670}, {0xA7AFB8});
    // A tint replaces the accent alone; the ink on it is worked out below from whichever accent
    // was chosen, and the other colours stay as they are.
    p.accent = tint ? pair({tint->light}, {tint->dark}) : pair({0x2C4A6B}, {0x9DB8D3});
    // White only where it reads: on a light accent (the dark look's) the dark ink, tint or none.
    auto inkOn = [](std::uint32_t accent) -> Rgba {
        // Weighs the channels by how bright they look, from 0 to 1. The built-in accent 2C4A6B
        // comes to about 0.27 and gets white, its dark counterpart 9DB8D3 to about 0.70 and gets
        // the dark ink.
        const double r = (accent >> 16 & 0xFF) / 255.0, g = (accent >> 8 & 0xFF) / 255.0, b = (accent & 0xFF) / 255.0;
        return {0.299 * r + 0.587 * g + 0.114 * b > 0.6 ? 0x12202Eu : 0xFFFFFFu};
    };
    p.accentInk = {inkOn(p.accent.light.hex), inkOn(p.accent.dark.hex)};
    p.ok = pair({0x2B7A56}, {0x72C99D});
    p.danger = pair({0xA33D3D}, {0xE59292});
    p.dangerSoft = pair({0xA33D3D, 0.10}, {0xE59292, 0.14});
    return p;
}

// Counts in steps of 1000, not 1024: 1,500 is "2 KB" and 5,600,000 is "5.6 MB". The unit is chosen
// before rounding, so 999,600 reads "1000 KB". A negative count is shown as 0.
std::string byteCount(std::int64_t bytes) {
    if (bytes < 1000) return L("%@ バイト", std::to_string(std::max<std::int64_t>(bytes, 0)));
    char text[32];
    if (bytes < 1000 * 1000) {
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>(std::llround(bytes / 1000.0)));
    } else if (bytes < 1000LL * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    }
    return text;
}

std::string titleOf(const UpdateModel& m) {
    // There is no default case, so a compiler can warn when a phase is added without a title. The
    // empty string below is for a value outside the enumeration.
    switch (m.phase->phase) {
    case Phase::offer: return L("新しいバージョンの%@があります", m.appName);
    case Phase::downloading: return L("ダウンロード中…");
    case Phase::installing: return L("インストール中…");
    case Phase::failed: return L("アップデートをインストールできませんでした");
    case Phase::upToDate: return L("%@は最新です", m.appName);
    case Phase::checkFailed: return L("アップデートを確認できませんでした");
    case Phase::notPublished: return L("%@のアップデートは配信されていません", m.appName);
    }
    return {};
}

std::string subtitleOf(const UpdateModel& m) {
    switch (m.phase->phase) {
    case Phase::offer: {
        const std::string base = L("%@ %@ があります（お使いのバージョンは %@ です）。", m.appName, m.feed.version, m.currentVersion);
        std::string addition;
        if (m.canInstall()) {
            // Takes the notes to run from newest to oldest: with 0.40 and 0.39 in the list, the
            // sentence names 0.39 as the version from which the changes are included. A single
            // note needs no such sentence.
            if (m.notes->size() >= 2) addition = L("%@ からの変更もまとめて入ります。", m.notes->back().version);
        } else if (m.blockedByMissingKey()) {
            addition = L("このビルドには署名を確かめる鍵が入っていないので、自動ではインストールしません。ダウンロードページからインストールしてください。");
        } else {
            addition = L("ダウンロードページからインストールしてください。");
        }
        // The base sentence may be a translation. After a full-width mark the addition follows
        // directly, and after an ordinary full stop it gets a blank.
        return addition.empty() ? base : join(base, addition);
    }
    case Phase::downloading: return L("%@ %@ をダウンロードしています。", m.appName, m.feed.version);
    case Phase::installing: return L("署名を確認して、インストールしています。");
    case Phase::failed: return L("お使いの%@ %@ は、そのまま使えます。", m.appName, m.currentVersion);
    case Phase::upToDate: return L("お使いのバージョンは %@ です。", m.currentVersion);
    case Phase::checkFailed: return L("インターネットに接続できるかを確認して、しばらくしてから、もう一度お試しください。");
    case Phase::notPublished:
        return L("配信先に、このアプリの新しいバージョンの情報がありません。お使いのバージョンは %@ です。", m.currentVersion);
    }
    return {};
}

UpdateView::UpdateView(std::shared_ptr<UpdateModel> model, std::optional<Tint> tint, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), tint_(tint) {
    setFixedWidth(560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto redo = [this] { rebuild(); };
    // The registrations are kept in watching_ for as long as the view lives, since each of the
    // callbacks uses this.
    watching_.push_back(model_->phase.observe(std::function<void()>(redo)));
    watching_.push_back(model_->notes.observe(std::function<void()>(redo)));
    watching_.push_back(model_->notesLoaded.observe(std::function<void()>(redo)));
    // Repainting is enough here, because the pairs are resolved at paint time.
    themed_ = Theme::onChange([this] { update(); });
    rebuild();
}

UpdateView::~UpdateView() = default;

void UpdateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), resolved(Palette::of(tint_).ground));
}

// Runs once from the constructor and then at each change the view watches. Scroll position,
// selection and focus inside the body do not survive it, as every widget in it is new.
void UpdateView::rebuild() {
    const Palette p = Palette::of(tint_);
    if (body_) {
        // Gone from sight at once; deleted later, since a button of it may be what changed the phase.
        body_->hide();
        layout()->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(20, 16, 20, 20);
    stack->setSpacing(12);
    addHeader(stack, p);
    addContent(stack, p);
    // Wrapped lines need their height at the window's one width, which a size hint does not give.
    body_->setFixedWidth(560);
    // The height is fixed along with the width, so the window can take its size from the body
    // without guessing at the wrapped lines.
    body_->setFixedHeight(stack->hasHeightForWidth() ? stack->totalHeightForWidth(560) : stack->totalSizeHint().height());
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    // The phases differ in height, so the window follows each time. A view without a parent is its
    // own window and adjusts just itself.
    if (QWidget* w = window(); w && w != this) w->adjustSize();
    else adjustSize();
}

void UpdateView::addHeader(QVBoxLayout* into, const Palette& p) {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->setAlignment(Qt::AlignTop);
    header->addWidget(new AppMark(p, body_), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    if (model_->phase->phase == Phase::upToDate) titleRow->addWidget(new CheckMark(p.ok, body_));
    titleRow->addWidget(label(titleOf(*model_), UIType::font(14, QFont::Bold), p.ink, body_, false));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // The column's one width (560 less the margins, the mark and the gap), so it wraps to its height.
    auto* subtitle = label(subtitleOf(*model_), UIType::font(13), p.sub, body_);
    // Comes to 456. The 40 is the left and right margin set in rebuild, 52 the size of AppMark and
    // 12 the header's spacing; a change to one of those has to be repeated here and in the height
    // below.
    subtitle->setFixedWidth(560 - 40 - 52 - 12);
    subtitle->setMinimumHeight(subtitle->heightForWidth(560 - 40 - 52 - 12));
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    into->addLayout(header);
}

QWidget* UpdateView::notesBox(const Palette& p) {
    auto* scroll = new QScrollArea(body_);
    // Long notes scroll inside this height and do not make the window taller.
    scroll->setFixedHeight(190);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel takes the width of the viewport, so with the horizontal bar off the notes wrap and
    // do not run out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new Panel(p.surface, scroll);
    scroll->viewport()->setAutoFillBackground(false);
    // Together with the viewport's missing fill this lets the window's ground show at the panel's
    // rounded corners.
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto* list = new QVBoxLayout(panel);
    list->setContentsMargins(16, 12, 16, 12);
    list->setSpacing(0);
    const auto& notes = *model_->notes;
    const auto textFlags = Qt::TextSelectableByMouse;
    if (notes.empty()) {
        // An empty list means two things: still loading, or loaded with nothing in it. The view
        // watches notesLoaded too, so the first message gives way to the second.
        auto* l = label(*model_->notesLoaded ? L("改定履歴は、ダウンロードページで見られます。") : L("改定履歴を読み込み中…"),
                        UIType::font(13), p.sub, panel);
        l->setSelectable(textFlags);
        list->addWidget(l);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The rule stands between versions, not above the first: three versions get two rules,
        // each taking 10 + 1 + 10 in height.
        if (i > 0) {
            list->addSpacing(10);
            auto* rule = new Panel(p.line, panel);
            rule->setFixedHeight(1);
            list->addWidget(rule);
            list->addSpacing(10);
        }
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        auto* heading = label(model_->appName + " " + notes[i].version, UIType::font(16, QFont::DemiBold), p.ink, panel);
        heading->setSelectable(textFlags);
        block->addWidget(heading);
        if (!notes[i].date.empty()) block->addWidget(label(notes[i].date, UIType::font(13), p.sub, panel));
        auto* items = new QVBoxLayout;
        items->setSpacing(2);
        for (const std::string& item : notes[i].items) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(label("•", UIType::font(13), p.sub, panel, false), 0, Qt::AlignTop);
            auto* text = label(item, UIType::font(13), p.ink, panel);
            text->setSelectable(textFlags);
            line->addWidget(text, 1);
            items->addLayout(line);
        }
        block->addLayout(items);
        list->addLayout(block);
    }
    // Keeps short notes at the top of the box, where the spare height would otherwise be spread
    // among them.
    list->addStretch(1);
    scroll->setWidget(panel);
    return scroll;
}

void UpdateView::addContent(QVBoxLayout* into, const Palette& p) {
    UpdateModel& m = *model_;
    // A copy, so one state is used throughout the build.
    const PhaseState now = *m.phase;
    // Makes a button whose click and optional key run the same action. The shortcut is a child of
    // the button and goes with it. Shortcuts of hidden widgets do not fire, so once rebuild has
    // hidden the old body, its Return does not compete with the new one's.
    auto button = [&](const std::string& text, Kind kind, std::function<void()> action, const char* key = nullptr) {
        auto* b = new UpdateButton(text, kind, p, body_);
        QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
        if (key) {
            auto* shortcut = new QShortcut(QKeySequence(key), b);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, b, [action] { action(); });
        }
        return b;
    };
    std::weak_ptr<UpdateModel> weak = model_;
    // Turns a method of the model into a button's action. Locking holds the model for the length
    // of the call, even if that call closes the window, and a click after the model has gone does
    // nothing.
    auto act = [weak](void (UpdateModel::*op)()) {
        return [weak, op] {
            if (auto model = weak.lock()) ((*model).*op)();
        };
    };
    auto checkbox = [&] {
        auto* box = new ThemeCheckBox(L("今後はアップデートを自動でインストールする"), body_);
        // Set before the signal is connected, so showing the stored choice does not write it back
        // to the model.
        box->setChecked(*m.autoInstall);
        QObject::connect(box, &QCheckBox::toggled, box, [weak](bool on) {
            if (auto model = weak.lock()) model->autoInstall.set(on);
        });
        into->addWidget(box);
    };
    auto okRow = [&] {
        auto* r = row();
        r->addStretch(1);
        // One button does for the phases with nothing to decide.
        r->addWidget(button("OK", Kind::main, act(&UpdateModel::close), "Return"));
        into->addLayout(r);
    };
    switch (now.phase) {
    case Phase::offer: {
        into->addWidget(notesBox(p));
        // The same question decides the checkbox and the main button below. Where the program
        // cannot install, Return opens the download page instead, so Return has exactly one taker
        // either way.
        if (m.canInstall()) checkbox();
        auto* r = row();
        r->addWidget(button(L("このバージョンをスキップ"), Kind::text, act(&UpdateModel::skip)));
        r->addStretch(1);
        r->addSpacing(8);
        r->addWidget(button(L("あとで通知"), Kind::sub, act(&UpdateModel::later), "Escape"));
        if (m.canInstall()) r->addWidget(button(L("アップデートをインストール"), Kind::main, act(&UpdateModel::install), "Return"));
        else r->addWidget(button(L("ダウンロードページを開く"), Kind::main, act(&UpdateModel::openPage), "Return"));
        into->addLayout(r);
        break;
    }
    case Phase::downloading: {
        // A server may not tell the size. With expected at 0 the bar is drawn full and the text
        // gives just the bytes received so far.
        into->addWidget(new ProgressLine(now.expected > 0 ? now.fraction : 1.0, p, body_));
        std::string size = byteCount(now.received);
        if (now.expected > 0) size += " / " + byteCount(now.expected);
        // Digits of equal width keep the text from jittering as the count runs up.
        into->addWidget(label(size, UIType::monoDigits(UIType::font(13)), p.sub, body_, false));
        auto* r = row();
        r->addStretch(1);
        r->addWidget(button(L("キャンセル"), Kind::sub, act(&UpdateModel::cancelDownload), "Escape"));
        into->addLayout(r);
        break;
    }
    case Phase::installing:
        // No progress is known here, so the bar stands full. The phase has no button; closing the
        // window is what cancels it, through closeEvent.
        into->addWidget(new ProgressLine(1.0, p, body_));
        into->addWidget(label(L("終わると、%@を終了して、もう一度開きます。", m.appName), UIType::font(13), p.sub, body_));
        break;
    case Phase::failed: {
        auto* box = new Panel(p.dangerSoft, body_);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(2);
        lines->addWidget(label(now.headline, UIType::font(13, QFont::DemiBold), p.danger, box));
        auto* detail = label(now.detail, UIType::font(13), p.ink, box);
        // Can be selected with mouse and keyboard, so the reason can be copied.
        detail->setSelectable(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lines->addWidget(detail);
        into->addWidget(box);
        auto* r = row();
        r->addStretch(1);
        r->addWidget(button(L("キャンセル"), Kind::sub, act(&UpdateModel::close), "Escape"));
        r->addWidget(button(L("ダウンロードページを開く"), Kind::main, act(&UpdateModel::openPage), "Return"));
        into->addLayout(r);
        break;
    }
    case Phase::upToDate:
        // Without the release key nothing would ever install by itself.
        if (m.canReplace() && m.hasReleaseKey()) checkbox();
        okRow();
        break;
    case Phase::checkFailed:
    case Phase::notPublished:
        okRow();
        break;
    }
}

UpdateWindow::UpdateWindow(std::shared_ptr<UpdateModel> model, std::optional<Tint> tint)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      model_(std::move(model)) {
    // The window belongs to a smart pointer of whoever made it. Deleting itself on close would
    // leave that pointer to delete it a second time.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromStdString(L("%@ のアップデート", model_->appName)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the size its contents ask for: it cannot be resized by hand, and it
    // follows the view from phase to phase.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new UpdateView(model_, tint, this);
    layout->addWidget(view_);
    // The model can outlive the window. The guarded pointer turns null when the window is
    // destroyed, so a late request to close does nothing.
    QPointer<UpdateWindow> self(this);
    model_->onClose = [self] {
        if (self) self->close();
    };
}

UpdateWindow::~UpdateWindow() {
    // Takes back the callback set in the constructor, since others may still hold the model.
    model_->onClose = nullptr;
    if (currentWindow == this) currentWindow = nullptr;
}

UpdateWindow* UpdateWindow::current() { return currentWindow; }
void UpdateWindow::setCurrent(UpdateWindow* window) { currentWindow = window; }

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // Closing in flight cancels: a verification left running would quit the program from nowhere.
    model_->windowClosing();
    if (currentWindow == this) currentWindow = nullptr;
    QWidget::closeEvent(event);
}

} // namespace varnok::UpdatePrompt
