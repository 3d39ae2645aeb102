/*
 * Builds the page's sample column and swaps the sample inside it. The constructor lays out the
 * heading, the explanation and the caller's controls, with no sample yet; showPalette later puts
 * one in. Each sample pairs a PaletteState with the list view that draws it, and a click goes back
 * into that state through the pick option.
 */
#include "palette/views/PalettePreview.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/ThemeRule.h"
#include "look/UIType.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteListView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

PreviewBody::PreviewBody(const KeyPalette& palette, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<PaletteState>(palette, platform::Point{})) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    PaletteListView::Options options;
    PaletteState* state = state_.get();
    // The callback holds a plain pointer, which stays good because the state lives on the heap and
    // the destructor deletes the view first.
    options.pick = [state](const PaletteItem& item) { state->selected.set(item.id); };
    options.height = height;
    options.dragsWindow = false;
    options.detail = false;
    view_ = new PaletteListView(*state_, std::move(options), this);
    v->addWidget(view_);
    setAccessibleName(QString::fromStdString(L("パレットの見本")));
    setFixedWidth(view_->width());
}

// The view goes before the state it shows.
PreviewBody::~PreviewBody() { delete view_; }

const KeyPalette& PreviewBody::palette() const { return state_->palette; }

PalettePreview::PalettePreview(QWidget* below, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(columnWidth);
    viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(10);
    column_->addWidget(new ThemeLabel(L("見本"), UIType::note(), Theme::sub, inner));
    auto* note = new ThemeLabel(L("キーを押すと、この小窓が出ます。項目を直すと、その場で変わります。"), UIType::note(),
                                Theme::sub, inner);
    note->setWordWrap(true);
    column_->addWidget(note);
    column_->addSpacing(4);
    column_->addWidget(new ThemeRule(Qt::Horizontal, inner));
    column_->addSpacing(4);
    if (below) {
        below->setParent(inner);
        column_->addWidget(below);
    }
    // The inner widget grows with the viewport, so the stretch takes the spare height and the rest
    // stays at the top.
    column_->addStretch(1);
    setWidget(inner);
}

void PalettePreview::showPalette(const KeyPalette& palette) {
    if (body_ && body_->palette() == palette) return;
    auto* fresh = new PreviewBody(palette, widget());
    if (body_) {
        // replaceWidget hands back the old layout item, which the caller must delete; the old
        // widget itself stays a child of the inner widget, so it is hidden now and deleted from
        // the event loop.
        delete column_->replaceWidget(body_, fresh);
        body_->hide();
        body_->deleteLater();
    } else {
        // Index 1 is right after the heading at 0, which puts the first sample above the
        // explanation.
        column_->insertWidget(1, fresh);
    }
    body_ = fresh;
    body_->show();
}

void PalettePreview::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Theme::surface.now());
}

} // namespace varnok
