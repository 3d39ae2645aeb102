/*
 * Lets the user look through earlier versions of one macro and hands the chosen one to a callback.
 * Showing the sheet starts load(), which gathers the versions in a background job and passes them
 * to setVersions(). The list, loaded_ and selected_ decide what appears: setVersions() and
 * select() change them and then call rebuild(), which replaces the whole content area. restore()
 * combines the chosen version with the current macro for the restore callback. Cancel and Escape
 * leave the closing to the close callback.
 */
#include "macro/views/MacroHistorySheet.h"

#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Scheduler.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/EditorSheet.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/RoundBox.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace varnok {

namespace {

// The 40 is the column's left and right margin of 20 each, set in the constructor; the two must
// change together.
constexpr int kHistoryInner = MacroHistorySheet::sheetWidth - 40;

// One version: the whole row is the button that selects it.
class VersionRow : public QAbstractButton {
public:
    // The selected state is fixed for the row's life, since select() makes new rows. The button is
    // not checkable, so the accessible description carries the state instead.
    VersionRow(const MacroHistorySheet::Version& v, bool selected, std::function<void()> pick, QWidget* parent)
        : QAbstractButton(parent), selected_(selected) {
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        setCheckable(false);
        date_ = MacroHistorySheet::dateText(v.date);
        mac_ = v.mac;
        steps_ = L("手順 %@", std::to_string(v.macro.count()));
        triggers_ = L("動かし方 %@", std::to_string(v.macro.triggers.size()));
        setAccessibleName(QString::fromStdString(date_ + " " + mac_));
        if (selected) setAccessibleDescription(QStringLiteral("selected"));
        connect(this, &QAbstractButton::clicked, this, std::move(pick));
    }
    QSize sizeHint() const override { return {kHistoryInner, 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accentSoft.now());
            p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        }
        const double mid = height() / 2.0;
        double x = 10;
        if (selected_) {
            MIcon::paint(p, QRectF(x, mid - 8, 16, 16), "check_circle", 16, true, 400, Theme::accent.now());
        } else {
            QPen pen(Theme::sub.now(), 1.5);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(x + 1, mid - 7, 14, 14));
        }
        x += 16 + 10;
        // Draws one column and moves x past it plus a gap of 10. The mark ends the first step at x
        // = 36, so the date starts at 36, the mac text at 36 + 160 + 10 = 206 and the steps at 206
        // + 130 + 10 = 346.
        auto text = [&](const std::string& t, QFont font, ColorPair color, double width) {
            p.setFont(UIType::monoDigits(font));
            p.setPen(color.now());
            p.drawText(QRectF(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(t));
            x += width + 10;
        };
        text(date_, selected_ ? UIType::bodyBold() : UIType::body(), Theme::ink, 160);
        text(mac_, UIType::note(), Theme::sub, 130);
        // Measured in the same font that the lambda draws with, so the last two columns are as
        // wide as their text.
        const QFontMetrics note(UIType::monoDigits(UIType::note()));
        text(steps_, UIType::note(), Theme::sub, note.horizontalAdvance(QString::fromStdString(steps_)));
        text(triggers_, UIType::note(), Theme::sub, note.horizontalAdvance(QString::fromStdString(triggers_)));
    }

private:
    bool selected_;
    std::string date_, mac_, steps_, triggers_;
};

// A line of the detail: number, icon, kind and summary; half opacity when the step is off.
QWidget* stepLine(int n, const MacroStep& step, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const double alpha = step.off ? 0.5 : 1.0;
    // Works on a copy, so the shared theme colour stays as it is, and scales both the light and
    // the dark side: an alpha of 0.8 becomes 0.4 for a step that is off. The icon takes a plain
    // QColor and is faded separately below.
    auto faded = [alpha](ColorPair c) {
        ColorPair out = c;
        out.light.alpha *= alpha;
        out.dark.alpha *= alpha;
        return out;
    };
    auto* number = new ThemeLabel(std::to_string(n) + ".", UIType::monoDigits(UIType::note()), faded(Theme::sub), line);
    number->setFixedWidth(24);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(number, 0, Qt::AlignTop);
    auto* icon = new MIcon(std::string(varnok::icon(step.kind)), 16, false, 400, line);
    QColor ic = Theme::sub.now();
    ic.setAlphaF(ic.alphaF() * alpha);
    icon->setColor(ic);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(new ThemeLabel(label(step.kind), UIType::note(), faded(Theme::ink), line), 0, Qt::AlignTop);
    auto* summary = new ThemeLabel(step.summary(), UIType::note(), faded(Theme::sub), line);
    summary->setWordWrap(true);
    row->addWidget(summary, 1, Qt::AlignTop);
    return line;
}

} // namespace

// Builds the fixed frame once; later changes touch content_ and the restore button, so both must
// exist before the closing rebuild(). The scheduler is kept by reference and has to outlive the
// sheet's use of it.
MacroHistorySheet::MacroHistorySheet(Macro macro, Gather gather, Scheduler& scheduler,
                                     std::function<void(const Macro&)> restore, std::function<void()> close,
                                     QWidget* parent)
    : QDialog(parent),
      macro_(std::move(macro)),
      gather_(std::move(gather)),
      scheduler_(scheduler),
      onRestore_(std::move(restore)),
      onClose_(std::move(close)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromStdString(L("前のバージョンに戻す")));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // Makes the dialog follow its layout's size as the content changes, for example from a message
    // at least 200 high to the list and detail at 200 + 12 + 140 = 352.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new MIcon("history", 22, false, 400, this);
    icon->setColor(Theme::accent.now());
    header->addWidget(icon);
    header->addWidget(new ThemeLabel(L("前のバージョンに戻す"), UIType::heading(), Theme::ink, this));
    header->addStretch(1);
    column->addLayout(header);
    auto* name = new ThemeLabel("「" + macro_.name + "」", UIType::note(), Theme::sub, this);
    name->setFixedWidth(kHistoryInner);
    column->addWidget(name);

    content_ = new QVBoxLayout;
    content_->setSpacing(12);
    column->addLayout(content_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(new ActionButton(L("キャンセル"), ActionKind::sub, [this] {
        if (onClose_) onClose_();
    }, this));
    restoreButton_ = new ActionButton(L("このバージョンに戻す"), ActionKind::primary, [this] { this->restore(); }, this);
    buttons->addWidget(restoreButton_);
    column->addLayout(buttons);
    rebuild();
}

// Ends the tokens that load() gave out, so a result that arrives later is dropped before it
// touches the sheet.
MacroHistorySheet::~MacroHistorySheet() { guard_.end(); }

std::string MacroHistorySheet::dateText(TimePoint date, const std::string& zone) {
    const std::string pattern = L10nDate::format("y年M月d日 H:mm", "yMMMd Hmm");
    return formatDate(date, pattern, L10nDate::isJapanese() ? "ja_JP" : "", zone);
}

void MacroHistorySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set before load(), whose result is dropped while open_ is false. Without a gather function
    // the loading text stays until setVersions() is called.
    open_ = true;
    if (gather_) load();
}

void MacroHistorySheet::hideEvent(QHideEvent* event) {
    open_ = false;
    QDialog::hideEvent(event);
}

// The background part works on its own copy of gather_ and a shared result, not on the sheet,
// which may be gone before it ends. The second part asks the token first, because open_ may be
// read only while the sheet lives. It then changes widgets, which Qt allows on the GUI thread
// alone.
void MacroHistorySheet::load() {
    auto result = std::make_shared<std::vector<MacroHistory::Version>>();
    auto token = guard_.token();
    scheduler_.background(
        "macro-history", [gather = gather_, result] { *result = gather(); },
        [this, token, result] {
            // A sheet closed meanwhile drops what it asked for.
            if (!token.alive() || !open_) return;
            setVersions(*result);
        });
}

void MacroHistorySheet::setVersions(const std::vector<MacroHistory::Version>& versions) {
    list_.clear();
    int n = 0;
    // The id is the place in the given order, so three versions get 0, 1 and 2. It has meaning
    // within this list alone.
    for (const auto& v : versions) list_.push_back(Version{n++, v.date, v.mac, v.macro});
    loaded_ = true;
    rebuild();
}

// Runs inside the click of a row that rebuild() then discards; the deferred deletion there keeps
// that row alive until its click has returned. The id is not checked here: for an unknown one,
// restore() does nothing and detail() shows its hint.
void MacroHistorySheet::select(int id) {
    selected_ = id;
    rebuild();
}

void MacroHistorySheet::restore() {
    if (!selected_) return;
    for (const Version& v : list_)
        if (v.id == *selected_) {
            if (onRestore_) onRestore_(MacroHistory::applying(v.macro, macro_));
            // Leaves the loop right after the callback, so a callback that replaces list_ cannot
            // upset the iteration.
            return;
        }
}

void MacroHistorySheet::rebuild() {
    // Deleting a layout item does not delete its widget, so the widget is hidden now and deleted
    // later. Until then it is still a child of the sheet, and the name "gone" tells texts() to
    // pass over it.
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setObjectName("gone");
            w->deleteLater();
        }
        delete item;
    }
    restoreButton_->setEnabled(selected_.has_value() && !list_.empty());
    auto message = [&](const std::string& text, Qt::Alignment align) {
        auto* box = new QWidget(this);
        box->setObjectName("message");
        box->setFixedWidth(kHistoryInner);
        box->setMinimumHeight(200);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        auto* label = new ThemeLabel(text, UIType::body(), Theme::sub, box);
        label->setWordWrap(true);
        label->setAlignment(align);
        l->addWidget(label, 1, align);
        content_->addWidget(box);
    };
    if (!loaded_) {
        message(L("読み込んでいます…"), Qt::AlignCenter);
        return;
    }
    if (list_.empty()) {
        message(L("前のバージョンはまだありません。マクロを変えると、保存のたびに控えを残します（この Mac で最大 %@ 個）。",
                  std::to_string(MacroHistory::keepCount)),
                Qt::AlignTop | Qt::AlignLeft);
        return;
    }
    auto* listBox = new RoundBox(Theme::surface, this);
    // Rows are 32 high with 2 between them: five need 168 and fit, six need 202 and start to
    // scroll.
    listBox->setFixedSize(kHistoryInner, 200);
    auto* boxLayout = new QVBoxLayout(listBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(listBox);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    for (const Version& v : list_) {
        // Copied for the closure, which must not hold a reference into list_, as setVersions() can
        // replace its contents.
        const int id = v.id;
        rowsLayout->addWidget(new VersionRow(v, selected_ == id, [this, id] { select(id); }, rows));
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    // The rows widget takes the width of the scroll area, and the stretch above keeps a short list
    // at the top.
    scroll->setWidgetResizable(true);
    rows->setAutoFillBackground(false);   // the box's surface shows through
    boxLayout->addWidget(scroll);
    content_->addWidget(listBox);
    content_->addWidget(detail());
}

QWidget* MacroHistorySheet::detail() {
    auto* box = new RoundBox(Theme::ground, this);
    box->setFixedSize(kHistoryInner, 140);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    const Version* chosen = nullptr;
    for (const Version& v : list_)
        if (selected_ && v.id == *selected_) chosen = &v;
    if (!chosen) {
        column->addWidget(new ThemeLabel(L("戻すバージョンを選ぶと、ここに手順が出ます"), UIType::note(), Theme::sub, box));
        column->addStretch(1);
        return box;
    }
    // The name gets a line when it differs from the current one, so the user sees that this
    // version was called something else.
    if (chosen->macro.name != macro_.name)
        column->addWidget(new ThemeLabel(L("名前: %@", chosen->macro.name), UIType::note(), Theme::sub, box));
    QScrollArea* scroll = plainScrollArea(box);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(4);
    if (chosen->macro.steps.empty())
        linesLayout->addWidget(new ThemeLabel(L("手順はありません"), UIType::note(), Theme::sub, lines));
    int n = 0;
    for (const MacroStep& s : chosen->macro.steps) linesLayout->addWidget(stepLine(++n, s, lines));
    linesLayout->addStretch(1);
    scroll->setWidget(lines);
    scroll->setWidgetResizable(true);
    lines->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return box;
}

// Collects the text of the labels now in use. findChildren() also finds labels awaiting deletion,
// so the walk up the parents looks for a discarded box at any level. The version rows paint their
// text themselves and so do not appear here.
std::vector<std::string> MacroHistorySheet::texts() const {
    std::vector<std::string> out;
    for (const ThemeLabel* l : findChildren<ThemeLabel*>()) {
        bool gone = false;
        for (const QWidget* w = l; w && w != this; w = w->parentWidget()) gone = gone || w->objectName() == "gone";
        if (!gone) out.push_back(l->text());
    }
    return out;
}

void MacroHistorySheet::keyPressEvent(QKeyEvent* event) {
    // Handled before QDialog, which would reject and hide the dialog by itself. Without a close
    // callback the key is consumed and the sheet stays.
    if (event->key() == Qt::Key_Escape) {
        if (onClose_) onClose_();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MacroHistorySheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
