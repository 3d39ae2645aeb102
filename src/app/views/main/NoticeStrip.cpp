/*
 * Shows one line of feedback at the bottom of the window, taken from two model cells. A change in
 * either cell or in the theme runs refresh(), which picks what to show, records it in shows_ and
 * failed_, and then restyles the icon and label from those.
 */
#include "app/views/main/NoticeStrip.h"

#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace varnok {

NoticeStrip::NoticeStrip(AppCells model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(6);
    icon_ = new MIcon("check_circle", 16, true, 400, this);
    text_ = new QLabel(this);
    text_->setFont(UIType::note());
    text_->setWordWrap(true);
    text_->setMinimumHeight(20);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto again = [this] { refresh(); };
    watches_.push_back(model_.notice.observe(again));
    watches_.push_back(model_.loadError.observe(again));
    // The colours are copied into the icon and the palette, so a new theme needs a refresh() and
    // not just a repaint.
    watches_.push_back(Theme::onChange(again));
    refresh();
}

// Hides the placeholder space that the label holds while there is nothing to show.
std::string NoticeStrip::text() const { return shows_ == Shows::nothing ? std::string() : text_->text().toStdString(); }

bool NoticeStrip::selectable() const { return text_->textInteractionFlags().testFlag(Qt::TextSelectableByMouse); }

QColor NoticeStrip::color() const { return (failed_ ? Theme::stop : Theme::good).now(); }

void NoticeStrip::refresh() {
    // A notice takes precedence over a load error; if the error is still set when the notice is
    // cleared, it shows again.
    if (const auto& n = model_.notice.get()) {
        shows_ = Shows::notice;
        failed_ = n->failed;
        icon_->setName(n->failed ? "error" : "check_circle");
        text_->setText(QString::fromStdString(n->text));
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else if (const auto& e = model_.loadError.get()) {
        shows_ = Shows::loadError;
        failed_ = true;
        icon_->setName("error");
        text_->setText(QString::fromStdString(*e));
        text_->setTextInteractionFlags(Qt::NoTextInteraction);
    } else {
        shows_ = Shows::nothing;
        failed_ = false;
        // A space in place of an empty text, so the label still has a line to measure.
        text_->setText(QStringLiteral(" "));
        text_->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    // The strip keeps its height with nothing to say: the icon's place stays, unseen.
    icon_->setVisible(true);
    // color() reads failed_, so the branches above must have set it first.
    icon_->setColor(shows_ == Shows::nothing ? QColor(Qt::transparent) : color());
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, color());
    text_->setPalette(pal);
    // The text wraps, so a new message may need a different height.
    updateGeometry();
    update();
}

void NoticeStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::surface.now());
}

} // namespace varnok
