/*
 * Shows the helper's reply as styled, scrollable text on a rounded card. Changes of phase, reply
 * or theme all lead to refresh(), which recolours the label, converts the reply to HTML, sets the
 * visibility and refits the text. The card's height comes from layoutFor(), which a host asks for
 * a given width, and placeClear() then sets the geometry with regard to a popover on screen. The
 * close button only empties the shared reply, and the hiding follows from that.
 */
#include "request-controls/ClaudeReply.h"

#include "look/PopoverFrame.h"

#include "base/L10n.h"
#include "claude/ClaudeHelper.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QAbstractButton>
#include <algorithm>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace varnok {

namespace {

// The icon alone, without chrome.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // Without this, a click could take the keyboard focus from the widget the user was typing
        // in.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        MIcon::paint(p, QRectF(rect()), "close", 16, false, 400, Theme::sub.now());
    }
};

// Turns angle brackets, ampersands and double quotes into entities, so reply text cannot form tags
// of its own and a link cannot end its href attribute early.
QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

} // namespace

std::string ClaudeFaces::request() { return L("頼む"); }
std::string ClaudeFaces::stop() { return L("止める"); }

// HTML would collapse runs of spaces and line breaks; the pre-wrap style on the outer span
// prevents that. Each run is escaped first and then wrapped from the inside out: code, strike,
// emphasis, strong, link. A run that is both strong and code becomes bold around code around the
// text, and a link encloses all its styling.
QString ClaudeReply::markdown(const std::string& text) {
    QString html = "<span style=\"white-space: pre-wrap;\">";
    for (const ReplyMarkdown::Run& r : ReplyMarkdown::parse(text)) {
        QString part = escaped(r.text);
        if (r.code) part = "<code>" + part + "</code>";
        if (r.strike) part = "<s>" + part + "</s>";
        if (r.emphasis) part = "<i>" + part + "</i>";
        if (r.strong) part = "<b>" + part + "</b>";
        if (!r.link.empty()) part = "<a href=\"" + escaped(r.link) + "\">" + part + "</a>";
        html += part;
    }
    return html + "</span>";
}

ClaudeReply::ClaudeReply(ClaudeHelper& helper, QWidget* parent) : QWidget(parent), helper_(helper) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    title_ = new ThemeLabel(L("Claude Code の返事"), UIType::note(), Theme::sub, this);
    header->addWidget(title_);
    header->addStretch(1);
    auto* close = new CloseButton(this);
    close->setToolTip(QString::fromStdString(L("閉じる")));
    close->setAccessibleName(QString::fromStdString(L("返事を閉じる")));
    // The card is not hidden here: the reply's observer calls refresh(), where wanted() is now
    // false.
    connect(close, &QAbstractButton::clicked, this, [this] { helper_.reply.set(std::string()); });
    close_ = close;
    header->addWidget(close);
    column->addLayout(header);

    scroll_ = plainScrollArea(this, Qt::ScrollBarAsNeeded);
    text_ = new QLabel;
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setFont(UIType::body());
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // The reader made links only of web addresses; nothing else opens.
    connect(text_, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == "http" || url.scheme() == "https") QDesktopServices::openUrl(url);
    });
    scroll_->setWidget(text_);
    text_->setAutoFillBackground(false);   // the scroll area gave it a ground; the card shows through
    column->addWidget(scroll_);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8 * 2);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, int(0.18 * 255)));
    setGraphicsEffect(shadow);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    phase_ = helper_.phase.observe([this] { refresh(); });
    reply_ = helper_.reply.observe([this] { refresh(); });
    // Colours are read with now() and copied into the label's palette, so a theme change has to
    // run refresh() to replace them.
    themed_ = Theme::onChange([this] { refresh(); });
    refresh();
}

bool ClaudeReply::wanted() const {
    return helper_.phase.get() != ClaudeHelper::Phase::running && !helper_.reply.get().empty();
}

void ClaudeReply::refresh() {
    const ColorPair color = helper_.phase.get() == ClaudeHelper::Phase::failed ? Theme::warn : Theme::ink;
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, color.now());
    pal.setColor(QPalette::Text, color.now());
    pal.setColor(QPalette::Link, Theme::accent.now());
    text_->setPalette(pal);
    text_->setText(markdown(helper_.reply.get()));
    setVisible(this->wanted());
    // New text can need another height, so the scroll area is refitted at the present width. The
    // returned card height is dropped here; the card's own geometry stays with the host.
    if (width() > 0) layoutFor(width());
}

int ClaudeReply::layoutFor(int width) {
    // As tall as the text up to the limit, then it scrolls.
    const int textWidth = std::max(40, width - 2 * inset - 2);
    // One line of the font is the least height, even for an empty reply. With a width of 400 the
    // text gets 400 - 24 - 2 = 374 pixels; if it needs 300 in height, 220 are shown and the rest
    // scrolls.
    const int wanted = std::max(text_->heightForWidth(textWidth), text_->fontMetrics().height());
    const int shown = std::min(maxTextHeight, wanted);
    if (scroll_->height() != shown || scroll_->minimumHeight() != shown) scroll_->setFixedHeight(shown);
    // Text over the limit brings up the vertical scroll bar, so the label gives up that bar's
    // width; otherwise the ends of its lines would lie beneath it or need sideways scrolling.
    text_->setFixedWidth(wanted > maxTextHeight ? textWidth - scroll_->verticalScrollBar()->sizeHint().width() : textWidth);
    // Top and bottom insets, the title, the column's spacing of 8 and the visible text; a change
    // to the constructor's margins or spacing must be made here too.
    return 2 * inset + title_->sizeHint().height() + 8 + shown;
}

void ClaudeReply::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    p.fillPath(path, Theme::surface.now());
}

void ClaudeReply::placeClear(QRect wanted) {
    if (auto popover = PopoverFrame::shownFrame(); popover && parentWidget()) {
        // The popover's rectangle is in screen coordinates and the card's in its parent's, so the
        // overlap is tested on screen and the popover's edges are mapped back below.
        const QRect global(parentWidget()->mapToGlobal(wanted.topLeft()), wanted.size());
        if (global.intersects(*popover)) {
            // It stays at the top, where the popover's texts say it is, beside the popover while
            // there is room for a card; only then below it.
            const int room = parentWidget()->mapFromGlobal(popover->topLeft()).x() - popoverGap - wanted.left();
            // With the card's left at 20 and the popover's at 400, room is 400 - 12 - 20 = 368,
            // and the card fits beside it. A popover starting at 250 leaves 218, under 240, so the
            // card goes below; one that starts left of the card gives a negative room and does the
            // same.
            if (room >= narrowest) {
                wanted.setWidth(room);
                // The narrower card wraps its text into more lines, so the height is worked out
                // again for this width.
                wanted.setHeight(layoutFor(room));
            } else {
                // QRect's bottom is the last row inside the rectangle, so adding 9 leaves 8 free
                // rows: a popover ending at row 299 puts the card at 308.
                wanted.moveTop(parentWidget()->mapFromGlobal(popover->bottomLeft()).y() + 9);
            }
        }
    }
    setGeometry(wanted);
}

} // namespace varnok
