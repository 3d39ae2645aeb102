/*
 * Builds a rounded card that lists a macro's latest runs from the raw log lines its callback
 * returns. refresh() empties the rows layout, measures the columns, decodes the lines through
 * entries() and makes one row widget per decoded entry, while rowTexts_ collects the same columns
 * as plain text. The constructor calls it once, and resizeEvent() calls it again when the width
 * changes, because the detail column is sized in pixels from the widget's width. Colours are
 * resolved when a row's icon is made or the card is painted.
 */
#include "macro/views/MacroRunHistory.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ShownText.h"
#include "look/MIcon.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroRunWords.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

MacroRunHistory::MacroRunHistory(std::function<std::vector<std::string>()> lines, QWidget* parent)
    : QWidget(parent), lines_(std::move(lines)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new MIcon("history", 16, false, 400, this);
    icon->setColor(Theme::sub.now());
    header->addWidget(icon);
    header->addWidget(new ThemeLabel(L("最近の動き（この Mac）"), UIType::bodyBold(), Theme::ink, this));
    header->addStretch(1);
    column->addLayout(header);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);
    refresh();
}

MacroRunHistory::Label MacroRunHistory::label(const std::string& result) {
    const MacroRunWords::Label l = MacroRunWords::label(result);
    switch (l.tone) {
    case MacroRunWords::Tone::good: return {l.icon, Theme::good, l.text};
    case MacroRunWords::Tone::warn: return {l.icon, Theme::warn, l.text};
    case MacroRunWords::Tone::sub: return {l.icon, Theme::sub, l.text};
    case MacroRunWords::Tone::stop: break;
    }
    // The stop tone leaves the switch by its break and is answered here, which also gives every
    // path through the function a return value.
    return {l.icon, Theme::stop, l.text};
}

std::string MacroRunHistory::when(const std::string& at, const std::string& zone) { return MacroRunWords::when(at, zone); }

std::vector<MacroRunEntry> MacroRunHistory::entries(const std::vector<std::string>& lines) {
    std::vector<MacroRunEntry> out;
    // The size is compared first because an unsigned subtraction would wrap for a short log. With
    // 10 lines, from is 2 and the loop reads lines[9] down to lines[2]. A line that does not parse
    // is skipped but still uses up one of the eight places.
    const std::size_t from = lines.size() > shown ? lines.size() - shown : 0;
    for (std::size_t i = lines.size(); i > from; --i)
        if (auto e = MacroRunEntry::parse(lines[i - 1])) out.push_back(std::move(*e));
    return out;
}

void MacroRunHistory::refresh() {
    // takeAt() hands the layout item over, so it is deleted here, but that does not delete its
    // widget. The widget goes through deleteLater() and lives until the event loop runs, so it is
    // hidden first to keep the old row from showing among the new ones.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    rowTexts_.clear();
    // The result column holds its longest word ("一部できなかった" is wider than 120 at 13 px).
    const QFontMetrics metrics(UIType::note());
    int resultWidth = 120;
    // Each result needs a 16 px icon, a 4 px gap, its text and 2 px to spare. A text 130 px wide
    // makes the column 152, while one of 90 needs only 112 and leaves it at 120.
    for (const char* r : {"ok", "missing", "refused", "cancelled", "failed"})
        resultWidth = std::max(resultWidth, 16 + 4 + metrics.horizontalAdvance(QString::fromStdString(label(r).text)) + 2);
    // A wrapped label gets its height from a fixed width; the rest of the row after the columns.
    const int detailWidth = std::max(120, width() - 24 - 92 - 76 - resultWidth - 3 * 8);
    // Stored before the early return for an empty list, so resizeEvent() has the right width to
    // compare with in that case too.
    laidOutWidth_ = width();
    // Without a callback the list is treated as an empty log.
    const std::vector<MacroRunEntry> list = entries(lines_ ? lines_() : std::vector<std::string>{});
    if (list.empty()) {
        rows_->addWidget(new ThemeLabel(L("まだ動かしていません"), UIType::note(), Theme::sub, this));
        return;
    }
    for (const MacroRunEntry& e : list) {
        auto* row = new QWidget(this);
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        const std::string time = when(e.at);
        auto* at = new ThemeLabel(time, UIType::monoDigits(UIType::note()), Theme::sub, row);
        at->setFixedWidth(92);
        r->addWidget(at, 0, Qt::AlignTop);
        auto* trigger = new ThemeLabel(e.trigger, UIType::note(), Theme::sub, row);
        trigger->setFixedWidth(76);
        r->addWidget(trigger, 0, Qt::AlignTop);
        const Label l = label(e.result);
        auto* result = new QWidget(row);
        result->setFixedWidth(resultWidth);
        auto* rl = new QHBoxLayout(result);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(4);
        auto* icon = new MIcon(l.icon, 16, true, 400, result);
        icon->setColor(l.color.now());
        rl->addWidget(icon);
        rl->addWidget(new ThemeLabel(l.text, UIType::note(), Theme::ink, result));
        rl->addStretch(1);
        r->addWidget(result, 0, Qt::AlignTop);
        // A message that is present wins over the step, even when it is an empty string; the row
        // then has no detail column.
        const std::string detail = e.message ? *e.message : e.step.value_or(std::string());
        std::string texts = time + " | " + e.trigger + " | " + l.text;
        if (!detail.empty()) {
            auto* d = new ThemeLabel(shownUtf8(detail, 2 * shownNameLimit), UIType::note(), Theme::sub, row);
            d->setWordWrap(true);
            // The width is what remains beside the 12 px margins, the three other columns and
            // three gaps of 8. A card 600 wide with a result column of 120 leaves 600 - 24 - 92 -
            // 76 - 120 - 24 = 264, and a narrow card stops at 120.
            d->setFixedWidth(detailWidth);
            // Every wrapped line counts in the row's height, whatever asks the box for its size.
            d->setFixedHeight(d->heightForWidth(detailWidth));
            r->addWidget(d, 0, Qt::AlignTop);
            r->addStretch(1);
            texts += " | " + detail;
        } else {
            r->addStretch(1);
        }
        rows_->addWidget(row);
        rowTexts_.push_back(texts);
    }
}

void MacroRunHistory::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a new width rebuilds the rows. New rows can change the card's height, and reacting to
    // that as well would make refresh() trigger itself.
    if (width() != laidOutWidth_) refresh();
}

void MacroRunHistory::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::ground.now());
    p.drawRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
}

} // namespace varnok
