/*
 * Shows a window that narrows a list of macros as the user types and runs the one picked by key or
 * click. show() puts the current list into a new Model and builds a new View on it, inside a Panel
 * that is made once and reused. Typing changes the model's query, and rebuild() turns the hits
 * into rows. Return or a click goes through run_ to choose(), while Escape and a lost focus go to
 * close(). Finder and view share ownership of the model.
 */
#include "macro/views/MacroFinder.h"

#include "base/L10n.h"
#include "look/ShownText.h"
#include "look/MIcon.h"
#include "look/RoundBox.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"
#include "macro/FinderFilter.h"
#include "platform/qt/QtHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// One hit: the name and its step count, on the accent while highlighted.
class FinderRow : public QAbstractButton {
public:
    FinderRow(const Macro& macro, std::function<void()> run, QWidget* parent)
        : QAbstractButton(parent), name_(shownText(macro.name, shownNameLimit)),
          count_(QString::fromStdString(L("%@手順", std::to_string(macro.count())))) {
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name_);
        connect(this, &QAbstractButton::clicked, this, std::move(run));
    }
    void setHighlighted(bool on) {
        // highlight() calls this on the whole list, so the early return limits repainting to rows
        // that change.
        if (on == highlighted_) return;
        highlighted_ = on;
        update();
    }
    bool highlighted() const { return highlighted_; }
    QString name() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Look look = Theme::look();
        if (highlighted_) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accent.resolve(look));
            p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        }
        // The count is measured first and keeps the right edge; the name gets the rest, less a gap
        // of 8. In a row 436 wide the inner width is 416, so a count 40 wide leaves 368 before the
        // name is elided.
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        const QFont countFont = highlighted_ ? UIType::note() : UIType::note();
        const QFontMetrics countMetrics(countFont);
        const int countWidth = countMetrics.horizontalAdvance(count_);
        p.setFont(countFont);
        p.setPen(highlighted_ ? Theme::accentInk.resolve(look) : Theme::sub.resolve(look));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, count_);
        const QFont nameFont = highlighted_ ? UIType::bodyBold() : UIType::body();
        p.setFont(nameFont);
        p.setPen(highlighted_ ? Theme::accentInk.resolve(look) : Theme::ink.resolve(look));
        const QRect nameRect = inner.adjusted(0, 0, -(countWidth + 8), 0);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, nameRect.width()));
    }

private:
    QString name_;
    QString count_;
    bool highlighted_ = false;
};

} // namespace

class MacroFinder::Panel : public QWidget {
public:
    explicit Panel(MacroFinder& finder) : QWidget(nullptr), finder_(finder) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setFixedSize(panelWidth, panelHeight);
        setWindowTitle(QString::fromStdString(L("名前で選ぶ")));
        themed_ = Theme::onChange([this] { update(); });
    }
    void setView(View* view) {
        // A widget holds one layout at a time, so the old one must go before the new one is set.
        // Deleting a layout does not delete its widgets; show() schedules the old view's deletion
        // itself.
        delete layout();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::ground.now());
        // A frameless panel has no shadow here: a hairline keeps it apart from what lies behind.
        p.setPen(Theme::line.now());
        // A 1-wide pen outlines a QRect one pixel beyond its width and height. Shrinking 460 by
        // 360 to 459 by 359 keeps the right and lower lines inside the panel.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && !isActiveWindow()) finder_.lostFocus();
    }

private:
    MacroFinder& finder_;
    Subscription themed_;
};

// --- the model and the filter -------------------------------------------------------------------------

std::vector<Macro> MacroFinder::filter(const std::vector<Macro>& macros, const std::string& query) {
    return FinderFilter::filter(macros, query);
}

std::vector<Macro> MacroFinder::Model::hits() const { return FinderFilter::filter(all, query); }

// --- the controller ---------------------------------------------------------------------------------

MacroFinder::MacroFinder(Services services) : s_(std::move(services)) {}

MacroFinder::~MacroFinder() {
    // Cut first, so that a change of application state cannot call into a finder that is being
    // destroyed. The view is the panel's child and goes with it.
    QObject::disconnect(appState_);
    view_ = nullptr;
    panel_.reset();
}

QWidget* MacroFinder::panel() const { return panel_.get(); }
MacroFinder::View* MacroFinder::view() const { return view_; }

bool MacroFinder::isOpen() const { return panel_ && panel_->isVisible() && model_; }

void MacroFinder::show() {
    model_ = std::make_shared<Model>();
    model_->all = s_.macros ? s_.macros() : std::vector<Macro>{};
    if (!panel_) {
        panel_ = std::make_unique<Panel>(*this);
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            appState_ = QObject::connect(app, &QGuiApplication::applicationStateChanged, panel_.get(),
                                         [this](Qt::ApplicationState state) {
                                             if (state != Qt::ApplicationActive) lostFocus();
                                         });
    }
    // A new view for the new model; the old one goes after the event that closed it.
    if (view_) view_->deleteLater();
    view_ = new View(model_, [this](const Macro& m) { choose(m); }, panel_.get());
    view_->onEscape = [this] { close(); };
    panel_->setView(view_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        // The panel's lower edge at 62 % of the screen's height from its bottom.
        const int bottom = visible.top() + int(visible.height() * 0.38);
        // With 1000 usable pixels from 0, the lower edge lies at 380 and the panel starts at 20.
        // With 800 the edge is at 304, which would put the top at -56, so max() holds it at the
        // top of the usable area.
        panel_->move(visible.center().x() - panelWidth / 2, std::max(visible.top(), bottom - panelHeight));
    }
    // Taken before the window is shown, because showing and activating it can themselves shift the
    // focus, and lostFocus() counts its grace from here.
    openedAt_ = s_.scheduler ? s_.scheduler->now() : 0;
    panel_->show();
    platform::QtHost::raise(*panel_);
    platform::QtHost::activate(*panel_);
    view_->field()->setFocus();
}

void MacroFinder::toggle() {
    if (panel_ && panel_->isVisible()) close();
    else show();
}

void MacroFinder::close() {
    if (panel_) panel_->hide();
    // Drops the finder's share alone. The view's keep_ still holds the model, so a key or click
    // handler that led here can finish with model_ valid.
    model_.reset();
}

void MacroFinder::lostFocus() {
    // A hidden panel needs no closing, which also covers a loss of focus caused by hiding it. A
    // loss 0.3 s after opening is ignored, one after 0.5 s closes. Without a scheduler both times
    // are 0, so a lost focus leaves the panel open.
    if (!panel_ || !panel_->isVisible()) return;
    const TimePoint now = s_.scheduler ? s_.scheduler->now() : 0;
    if (now - openedAt_ > focusGrace) close();
}

// Closes before running, so the panel is hidden when the macro starts. The reference survives
// close() because it points to a copy, held by the row's closure or by the key handler's local
// list, not into the model.
void MacroFinder::choose(const Macro& macro) {
    close();
    if (s_.run) s_.run(macro);
}

// --- the view -------------------------------------------------------------------------------------

MacroFinder::View::View(std::shared_ptr<MacroFinder::Model> model, std::function<void(const Macro&)> run, QWidget* parent)
    : QWidget(parent), keep_(std::move(model)), model_(*keep_), run_(std::move(run)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* bar = new RoundBox(Theme::surface, this);
    bar->setFixedHeight(44);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    barRow->setSpacing(8);
    auto* icon = new MIcon("search", 18, false, 400, bar);
    icon->setColor(Theme::sub.now());
    barRow->addWidget(icon);
    field_ = new QLineEdit(bar);
    field_->setFrame(false);
    field_->setFont(UIType::heading());
    field_->setPlaceholderText(QString::fromStdString(L("マクロの名前")));
    field_->setAccessibleName(QString::fromStdString(L("マクロの名前")));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink.now());
    QColor faint = Theme::ink.now();
    faint.setAlphaF(0.3f);
    palette.setColor(QPalette::PlaceholderText, faint);
    field_->setPalette(palette);
    // The filter sees keys before the field does, so the arrows can move the highlight while the
    // focus and the caret stay in the field.
    field_->installEventFilter(this);
    barRow->addWidget(field_, 1);
    column->addWidget(bar);

    scroll_ = plainScrollArea(this);
    rows_ = new QWidget;
    rows_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    scroll_->setWidget(rows_);
    column->addWidget(scroll_, 1);

    auto* hint = new ThemeLabel(L("矢印キーで選び、return キーで動かします。esc キーで閉じます。"), UIType::note(), Theme::sub, this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    // textEdited fires for the user's edits but not for setText(), which is why type() updates the
    // query and rebuilds by itself. The selection returns to the first hit, since an old index may
    // mean another macro in the new list.
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.query = text.toStdString();
        model_.selected = 0;
        rebuild();
    });
    rebuild();
}

// Makes the rows anew in the order of hits(), so row i stands for hit i. Both highlight() and the
// return key rely on that match.
void MacroFinder::View::rebuild() {
    // Gone from sight at once; deleted once the event that typed has returned.
    for (QWidget* w : rowWidgets_) {
        w->hide();
        w->deleteLater();
    }
    rowWidgets_.clear();
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
    }
    empty_ = nullptr;
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;

    const std::vector<Macro> hits = model_.hits();
    if (hits.empty()) {
        empty_ = new ThemeLabel(model_.all.empty() ? L("マクロがまだありません") : L("当てはまるマクロがありません"),
                                UIType::body(), Theme::sub, rows_);
        empty_->setContentsMargins(10, 10, 10, 10);
        rowsLayout_->addWidget(empty_);
    }
    for (const Macro& m : hits) {
        // The closure keeps its own copy of the macro, because hits is gone by the time of a
        // click.
        auto* row = new FinderRow(m, [this, m] { run_(m); }, rows_);
        rowsLayout_->addWidget(row);
        rowWidgets_.push_back(row);
    }
    rowsLayout_->addStretch(1);
    highlight();
}

void MacroFinder::View::highlight() {
    // The cast holds because rebuild() puts nothing but FinderRows into rowWidgets_. In an empty
    // list selected is 0 and so is the size, so the check below skips the scrolling.
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i)
        static_cast<FinderRow*>(rowWidgets_[i])->setHighlighted(int(i) == model_.selected);
    if (model_.selected >= 0 && model_.selected < int(rowWidgets_.size()))
        scroll_->ensureWidgetVisible(rowWidgets_[std::size_t(model_.selected)], 0, 0);
}

std::vector<std::string> MacroFinder::View::rowNames() const {
    std::vector<std::string> out;
    for (QWidget* w : rowWidgets_) {
        auto* row = static_cast<FinderRow*>(w);
        out.push_back((row->highlighted() ? "*" : "") + row->name().toStdString());
    }
    return out;
}

void MacroFinder::View::type(const std::string& query) {
    field_->setText(QString::fromStdString(query));
    model_.query = query;
    model_.selected = 0;
    rebuild();
}

std::optional<std::string> MacroFinder::View::emptyText() const {
    if (!empty_) return std::nullopt;
    return empty_->text();
}

bool MacroFinder::View::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int count = int(rowWidgets_.size());
    switch (key) {
    case Qt::Key_Down:
        // Stops at the last row instead of wrapping: with three rows, 2 stays 2. With no rows the
        // inner max() gives 0 rather than -1, so the index stays usable.
        model_.selected = std::min(model_.selected + 1, std::max(count - 1, 0));
        highlight();
        return true;
    case Qt::Key_Up:
        model_.selected = std::max(model_.selected - 1, 0);
        highlight();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Filters again instead of asking the row; the same query and list give the same order, so
        // the index fits. With no hits the key is still consumed and nothing runs.
        const std::vector<Macro> hits = model_.hits();
        if (model_.selected >= 0 && model_.selected < int(hits.size())) run_(hits[std::size_t(model_.selected)]);
        return true;
    }
    case Qt::Key_Escape:
        if (onEscape) onEscape();
        return true;
    default: return false;
    }
}

} // namespace varnok
