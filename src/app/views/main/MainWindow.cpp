/*
 * Wraps the content view in a top-level window that hides on close and so keeps its widgets and
 * state. It sets the smallest size from the content's limits, adding the menu bar's height once
 * there is one. Moves, resizes and closing are passed on to optional callbacks after the window
 * has dealt with them.
 */
#include "app/views/main/MainWindow.h"

#include "look/Theme.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace varnok {

MainWindow::MainWindow(ContentView::Services services, const std::string& title, const std::string& subtitle,
                       QWidget* parent)
    : QuietFocusWindow(parent) {
    setWindowTitle(QString::fromStdString(subtitle.empty() ? title : title + " — " + subtitle));
    setAttribute(Qt::WA_DeleteOnClose, false);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    content_ = new ContentView(std::move(services), this);
    layout_->addWidget(content_);
    setMinimumSize(int(std::ceil(ContentView::minWidth())), int(ContentView::minHeight));
    resize(contentWidth, contentHeight);
    themed_ = Theme::onChange([this] { update(); });
}

void MainWindow::setMenuBar(QMenuBar* bar) {
    layout_->setMenuBar(bar);
    // The content keeps its own minimum below the menu.
    const int extra = bar ? bar->sizeHint().height() : 0;
    setMinimumSize(int(std::ceil(ContentView::minWidth())), int(ContentView::minHeight) + extra);
}

std::vector<QDialog*> MainWindow::sheets() const {
    std::vector<QDialog*> out;
    // Only direct children are searched, so a sheet must have this window as its parent to be
    // listed.
    for (QDialog* d : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d->windowModality() == Qt::WindowModal) out.push_back(d);
    return out;
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QuietFocusWindow::moveEvent(event);
    if (onMoved_) onMoved_();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QuietFocusWindow::resizeEvent(event);
    // The callback may still be unset, as during construction.
    if (onMoved_) onMoved_();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Hidden before the callback runs, so the callback finds the window already out of sight.
    hide();
    if (onClose_) onClose_();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::groundNS.now());
}

} // namespace varnok
