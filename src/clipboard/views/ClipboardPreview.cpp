/*
 * Shows one clipboard entry at a time in a scrolling area, with a separator and a metadata line
 * below. The text label and the picture label share the scrolled column, and setItem() shows at
 * most one of them. The constructor ends with an empty setItem(), so the widget starts blank. The
 * query methods at the end answer from the labels' own hidden flags, so they also work before the
 * window is on screen.
 */
#include "clipboard/views/ClipboardPreview.h"

#include "base/L10n.h"
#include "clipboard/ClipboardRelative.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "look/PlainScroll.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace varnok {

namespace {
class Line : public QWidget {
public:
    explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }
protected:
    // The colour is read at each paint, so a repaint picks up the current theme.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::line.now()); }
};
} // namespace

ClipboardPreview::ClipboardPreview(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_ = plainScrollArea(this);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(12, 12, 12, 12);
    text_ = new QLabel(content);
    text_->setFont(UIType::note());
    text_->setWordWrap(true);
    // Copied text that contains markup is shown as typed, not rendered.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_ = new QLabel(content);
    picture_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    inner->addWidget(text_);
    inner->addWidget(picture_);
    inner->addStretch(1);
    // setWidget() turns the content's background filling on, so turning it off has to come after
    // this call.
    scroll_->setWidget(content);
    // The scroll area fills what it holds with the window's ground; the picker is drawn on its
    // surface, which shows through.
    content->setAutoFillBackground(false);
    line_ = new Line(this);
    meta_ = new ThemeLabel("", UIType::font(11), Theme::sub, this);
    meta_->setContentsMargins(12, 6, 12, 6);
    column->addWidget(scroll_, 1);
    column->addWidget(line_);
    column->addWidget(meta_);
    setItem(std::nullopt, std::nullopt);
}

std::string ClipboardPreview::metadata(const ClipItem& item) {
    const std::string date = ClipboardRelative::full(item.at);
    return item.app ? *item.app + "・" + date : date;
}

void ClipboardPreview::setItem(const std::optional<ClipItem>& item, const std::optional<std::filesystem::path>& image) {
    // Compared before item_ is overwritten. After a blank preview item_ is empty, so the next
    // entry is always filled in afresh.
    const bool same = item && item_ && *item == *item_;
    item_ = item;
    scroll_->setVisible(bool(item));
    line_->setVisible(bool(item));
    meta_->setVisible(bool(item));
    // Only the outer widgets are hidden here; the text and picture labels keep their last content
    // and flags.
    if (!item) return;
    // The palette holds a fixed colour, so the theme's ink is put in again at each call, even for
    // an unchanged entry.
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, Theme::ink.now());
    text_->setPalette(pal);
    meta_->setText(metadata(*item));
    // For the same entry only the colour and the metadata line are renewed; the picture file is
    // not read again.
    if (same) return;
    if (item->kind == ClipItem::Kind::text) {
        text_->setText(QString::fromStdString(item->text));
        text_->show();
        picture_->clear();
        picture_->hide();
        return;
    }
    text_->hide();
    QPixmap pixmap;
    // Read each time: there is no picture cache.
    if (image && pixmap.load(QString::fromStdString(image->string())) && !pixmap.isNull()) {
        // The content's left and right margins take 12 each, so 379 leaves 355. A picture of 710
        // by 400 is shown as 355 by 200, while one that is narrower than 355 keeps its size.
        const int room = previewWidth - 24;
        if (pixmap.width() > room) pixmap = pixmap.scaledToWidth(room, Qt::SmoothTransformation);
        picture_->setPixmap(pixmap);
        picture_->show();
    } else {
        picture_->clear();
        picture_->hide();
    }
}

std::string ClipboardPreview::metadataText() const { return !meta_->isHidden() ? meta_->text() : std::string(); }
// item_ is checked too, because a blank preview leaves the text label's own flag and old text as
// they were.
std::string ClipboardPreview::shownText() const { return !text_->isHidden() && item_ ? text_->text().toStdString() : std::string(); }
bool ClipboardPreview::showsPicture() const { return item_ && !picture_->isHidden() && !picture_->pixmap().isNull(); }

} // namespace varnok
