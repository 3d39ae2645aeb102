/*
 * Lays out the change history as one rich-text document and shows it in a small centred window.
 * The window hands the palette and the lines to its view, which keeps copies of both and rebuilds
 * the whole document from them in render(), once on construction and again on each theme change.
 * Colours are written into the text formats, so a new look needs a full rebuild; just the scroll
 * position is carried over.
 */
#include "standard-menus/views/ReleaseNotesWindow.h"

#include "look/Theme.h"
#include "look/UIType.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace varnok::StandardMenus {

namespace {

QColor resolved(const Palette::Pair& pair, bool dark) { return hexColor(dark ? pair.dark : pair.light); }

QTextCharFormat chars(double size, QFont::Weight weight, const QColor& colour) {
    QTextCharFormat format;
    QFont font = UIType::font(size, weight);
    format.setFont(font);
    format.setForeground(colour);
    return format;
}

} // namespace

StandardReleaseNotesView::StandardReleaseNotesView(Palette palette, std::vector<NoteLine> lines, QWidget* parent)
    : QTextBrowser(parent), palette_(palette), lines_(std::move(lines)) {
    // A click on a link must not navigate, as that would replace the document render() built.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(420, 320);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(24);
    render();
    themed_ = Theme::onChange([this] { render(); });
}

// Built block by block rather than from HTML: a long history lays out in one pass.
void StandardReleaseNotesView::render() {
    const bool dark = Theme::look() == Look::dark;
    const QColor ink = resolved(palette_.ink, dark), sub = resolved(palette_.sub, dark);
    // Qualified because this class's own palette() returns the configuration's colours and hides
    // the widget's QPalette.
    QPalette colours = QTextBrowser::palette();
    colours.setColor(QPalette::Base, resolved(palette_.ground, dark));
    colours.setColor(QPalette::Window, resolved(palette_.ground, dark));
    colours.setColor(QPalette::Text, ink);
    setPalette(colours);
    viewport()->setAutoFillBackground(true);

    // Read before clear(), which empties the document and with it the scroll range.
    const int scrolled = verticalScrollBar()->value();
    QTextDocument* doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const QTextCharFormat leadChars = chars(13, QFont::Normal, sub);
    const QTextCharFormat headingChars = chars(16, QFont::DemiBold, ink);
    QTextCharFormat bulletChars = chars(14, QFont::Normal, sub);
    // 6 points after the bullet, so the first line's text starts where the wrapped ones do.
    bulletChars.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    bulletChars.setFontLetterSpacing(6);
    const QTextCharFormat itemChars = chars(14, QFont::Normal, ink);
    // The bullet hangs to the left of the item's wrapped lines: its width and 6 points.
    const double hang = QFontMetricsF(UIType::font(14)).horizontalAdvance(QStringLiteral("・")) + 6;
    bool first = true;
    for (const NoteLine& line : lines_) {
        QTextBlockFormat block;
        block.setBottomMargin(8);
        const QString text = QString::fromStdString(line.text);
        switch (line.kind) {
        case NoteLine::Kind::lead: break;
        case NoteLine::Kind::heading: block.setTopMargin(first ? 0 : 10); break;
        case NoteLine::Kind::item:
            block.setLeftMargin(hang);
            // With a bullet 14 wide, hang is 20: the margin puts wrapped lines at 20, and the
            // indent of -20 starts the first line at 0, so its text follows the bullet at 20 as
            // well.
            block.setTextIndent(-hang);
            break;
        }
        // A cleared document still has one empty block. The first line takes it over, since
        // inserting a block there would leave a blank paragraph on top.
        if (first) cursor.setBlockFormat(block);
        else cursor.insertBlock(block);
        first = false;
        switch (line.kind) {
        case NoteLine::Kind::lead: cursor.insertText(text, leadChars); break;
        case NoteLine::Kind::heading: cursor.insertText(text, headingChars); break;
        case NoteLine::Kind::item:
            cursor.insertText(QStringLiteral("・"), bulletChars);
            cursor.insertText(text, itemChars);
            break;
        }
    }
    cursor.endEditBlock();
    // The history opens at its top; a change of look keeps the place.
    setTextCursor(QTextCursor(doc));
    // Zero on the first rendering; a value beyond the new range is clamped by the scroll bar.
    verticalScrollBar()->setValue(scrolled);
}

ReleaseNotesWindow::ReleaseNotesWindow(const Palette& palette, std::vector<NoteLine> lines)
    : view_(new StandardReleaseNotesView(palette, std::move(lines), this)) {
    // CustomizeWindowHint turns off the default title bar buttons, so just the title and the close
    // button remain.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromStdString(L("改定履歴")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(560, 520);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        // In an available area of 1920 by 1040 at the origin, a 560 by 520 window lands at (680,
        // 260). Without a screen the position is left to the window system.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace varnok::StandardMenus
