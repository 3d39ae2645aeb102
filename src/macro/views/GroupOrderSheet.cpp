/*
 * Shows group names in a list that can be reordered by dragging and hands the final order to a
 * save callback. The list widget itself holds the working order: groups() reads it back row by
 * row, so a drag needs no extra bookkeeping. move() makes the same kind of change from code by
 * computing a new order and rebuilding the rows. Only save() passes the order out; cancelling just
 * closes the dialog.
 */
#include "macro/views/GroupOrderSheet.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/EditorSheet.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {
// Item data slot for the group name, which groups() reads instead of the visible text.
constexpr int nameRole = Qt::UserRole + 1;

// Draws at 32 pixels with a ratio of 2, so the icon measures 16 by 16 in layout units and stays
// sharp on dense screens. The colour is fixed when the icon is made.
QIcon handleIcon() {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MIcon::paint(painter, QRectF(0, 0, 16, 16), "drag_indicator", 16, false, 400, Theme::sub.now());
    return QIcon(pixmap);
}
} // namespace

GroupOrderSheet::GroupOrderSheet(std::vector<std::string> groups, std::function<void(const std::vector<std::string>&)> save,
                                 QWidget* parent)
    : QDialog(parent), onSave_(std::move(save)) {
    sheet::makeSheet(*this);
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(new ThemeLabel(L("まとまりを並べ替え"), UIType::title(), Theme::ink, this));
    auto* note = new ThemeLabel(L("ドラッグで並べ替えてください。マクロの一覧は、この順に並びます。"), UIType::note(), Theme::sub, this);
    note->setWordWrap(true);
    column->addWidget(note);

    list_ = new QListWidget(this);
    list_->setMinimumHeight(300);
    // With the move action below, a drag relocates a row within this list and does not copy it.
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFont(UIType::body());
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, Theme::surface.now());
    pal.setColor(QPalette::Text, Theme::ink.now());
    list_->setPalette(pal);
    list_->setIconSize(QSize(16, 16));
    list_->setSpacing(2);
    // The list cannot hold the keyboard focus, so it does not take keys meant for the sheet's
    // cancel and save.
    list_->setFocusPolicy(Qt::NoFocus);
    for (const std::string& g : groups) addRow(g);
    list_->setCurrentRow(-1);
    column->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new ActionButton(L("キャンセル"), ActionKind::ghost, [this] { reject(); }, this);
    buttons->addWidget(cancel_);
    save_ = new ActionButton(L("保存"), ActionKind::primary, [this] { this->save(); }, this);
    buttons->addWidget(save_);
    column->addLayout(buttons);
}

void GroupOrderSheet::addRow(const std::string& name, int at) {
    auto* item = new QListWidgetItem;
    item->setData(nameRole, QString::fromStdString(name));
    // Without the drop flag a row is no drop target itself: a dragged row lands between others and
    // cannot overwrite one.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    item->setSizeHint(QSize(0, 28));
    // Drawn by the list itself (plain text), so a dragged row keeps its face.
    item->setText(QString::fromStdString(name));
    item->setIcon(handleIcon());
    if (at < 0) list_->addItem(item);
    else list_->insertItem(at, item);
}

std::vector<std::string> GroupOrderSheet::groups() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->data(nameRole).toString().toStdString());
    return out;
}

// Row numbers outside the list are ignored, and duplicates count once. The moved rows keep their
// order in the list, whatever the order of `rows`. For A B C D with rows {2, 0} and `to` 3, A and
// C are taken and only B counts before 3, so insertAt is 1 and B D becomes B A C D.
void GroupOrderSheet::move(const std::vector<int>& rows, int to) {
    std::vector<std::string> now = groups();
    std::vector<std::string> moved, rest;
    std::vector<bool> taken(now.size(), false);
    for (int r : rows)
        if (r >= 0 && std::size_t(r) < now.size()) taken[std::size_t(r)] = true;
    // Counts just the rows that stay in front of `to`, since the taken ones are gone from `rest`
    // when the insertion happens.
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (int(i) < to && !taken[i]) ++insertAt;
        (taken[i] ? moved : rest).push_back(now[i]);
    }
    rest.insert(rest.begin() + std::ptrdiff_t(std::min(insertAt, rest.size())), moved.begin(), moved.end());
    // clear() deletes the items, so item pointers obtained earlier from the list are no longer
    // valid.
    list_->clear();
    for (const std::string& g : rest) addRow(g);
    list_->setCurrentRow(-1);
}

// Hands over the full order, even when nothing was moved, and does so before the dialog closes.
void GroupOrderSheet::save() {
    if (onSave_) onSave_(groups());
    accept();
}

void GroupOrderSheet::keyPressEvent(QKeyEvent* event) {
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

void GroupOrderSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
