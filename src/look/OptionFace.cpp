#include "look/OptionFace.h"

#include "look/MIcon.h"
#include "look/PhraseBreaks.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

double OptionFace::widestPhrase(const std::string& text, const QFont& font) {
    QTextLayout pieces(PhraseBreaks::joined(QString::fromStdString(text)), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    pieces.setTextOption(option);
    pieces.beginLayout();
    double widest = 0;
    for (QTextLine line = pieces.createLine(); line.isValid(); line = pieces.createLine()) {
        line.setLineWidth(1);
        widest = std::max(widest, line.naturalTextWidth());
    }
    pieces.endLayout();
    return widest;
}

OptionFace::OptionFace(const std::string& label, bool selected, std::function<void()> action, QWidget* parent)
    : OptionFace(label, Options{}, selected, std::move(action), parent) {}

OptionFace::OptionFace(const std::string& label, Options options, bool selected, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)), selected_(selected), action_(std::move(action)) {
    setText(QString::fromStdString(label));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);

    auto* row = new QHBoxLayout(this);
    // A tile in a grid keeps 8 points inside its edges and 6 between its parts, so that three
    // tiles of ten characters each fit an editor's form.
    row->setContentsMargins(options_.fill ? 8 : 12, 6, options_.fill ? 8 : 12, 6);
    row->setSpacing(options_.fill ? 6 : 8);
    radio_ = new MIcon("radio_button_unchecked", 16, false, 400, this);
    // A tile of the grid keeps one layout whatever its texts' lines: the mark and icon beside the
    // title's first line, the title and note together at the top of the tile.
    const Qt::Alignment markAlign = options_.fill ? Qt::AlignTop : Qt::AlignVCenter;
    auto addMark = [&](MIcon* mark) {
        if (!options_.fill) {
            row->addWidget(mark, 0, markAlign);
            return;
        }
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->addSpacing(std::max(0, (QFontMetrics(UIType::body()).height() - 16) / 2));
        box->addWidget(mark);
        box->addStretch(1);
        row->addLayout(box);
    };
    addMark(radio_);
    if (options_.icon) {
        iconView_ = new MIcon(*options_.icon, 16, false, 400, this);
        addMark(iconView_);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    title_ = new ThemeLabel(label, UIType::body(), Theme::ink, this);
    column->addWidget(title_);
    if (options_.note) {
        noteLabel_ = new ThemeLabel(*options_.note, UIType::monoDigits(UIType::note()), Theme::sub, this);
        column->addWidget(noteLabel_);
    }
    for (ThemeLabel* l : {title_, noteLabel_}) {
        if (!l) continue;
        l->setBalanced(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The policy first: setting it afterwards would drop the height-for-width that wrapping needs.
        QSizePolicy policy(options_.fill ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Preferred);
        policy.setHeightForWidth(options_.fill);
        l->setSizePolicy(policy);
        l->setWordWrap(options_.fill);
    }
    if (options_.fill) {
        // A short title stays on one line (a grid of tiles takes fewer columns instead); a long one
        // breaks between phrases, never inside one, in the bold of the chosen tile too.
        const QFontMetricsF plain(UIType::monoDigits(UIType::body()));
        const double natural = std::ceil(plain.horizontalAdvance(QString::fromStdString(label))) + 2;
        const double phrase = std::ceil(widestPhrase(label, UIType::monoDigits(UIType::bodyBold()))) + 2;
        const bool short_ = natural <= plain.horizontalAdvance(QString(oneLineTitle, QChar(0x3042)));
        title_->setMinimumWidth(int(short_ ? natural : phrase));
    }
    if (options_.fill) column->addStretch(1);
    row->addLayout(column, options_.fill ? 1 : 0);
    if (!options_.fill) row->addStretch(0);
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);

    setMinimumSize(int(options_.minWidth), 32);
    setSizePolicy(options_.fill ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  options_.fill ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    if (options_.fill) setMinimumWidth(int(options_.minWidth));

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    themed_ = Theme::onChange([this] { restyle(); });
    restyle();
}

std::string OptionFace::label() const { return text().toStdString(); }

void OptionFace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A grid of tiles gives each row the tiles' plain heights; a tile whose texts wrap at the width
    // it got asks for the height they need.
    if (!options_.fill || !layout()) return;
    const int needed = std::max(32, layout()->totalHeightForWidth(width()));
    if (needed != minimumHeight()) setMinimumHeight(needed);
    // The texts' heights for this width, not those of the width before.
    layout()->invalidate();
    layout()->setGeometry(contentsRect());
    if (selected_ && title_->font().bold() != boldFits()) restyle();
}

// A title that fits one line in its plain type but not in bold keeps the plain type when chosen:
// the mark, the fill and the border show the choice, and the bold type would break the title.
bool OptionFace::boldFits() const {
    if (!options_.fill || title_->width() <= 0) return true;
    const QString text = title_->QLabel::text();
    const double plain = std::ceil(QFontMetricsF(UIType::monoDigits(UIType::body())).horizontalAdvance(text)) + 2;
    const double bold = std::ceil(QFontMetricsF(UIType::monoDigits(UIType::bodyBold())).horizontalAdvance(text)) + 2;
    return bold <= title_->width() || plain > title_->width();
}

void OptionFace::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    restyle();
}

void OptionFace::restyle() {
    const QColor mark = (selected_ ? Theme::accent : Theme::sub).now();
    radio_->setName(selected_ ? "radio_button_checked" : "radio_button_unchecked");
    radio_->setFill(selected_);
    radio_->setColor(mark);
    if (iconView_) iconView_->setColor(mark);
    title_->setFont(UIType::monoDigits(selected_ && boldFits() ? UIType::bodyBold() : UIType::body()));
    setAccessibleDescription(selected_ ? "selected" : "");
    updateGeometry();
    update();
}

QColor OptionFace::currentFill() const {
    if (selected_) return Theme::accentSoft.now();
    if (hovering_) return Theme::hover.now();
    return Theme::ground.now();
}

QColor OptionFace::currentBorder() const { return (selected_ ? Theme::accent : Theme::line).now(); }

void OptionFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = borderWidth();
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, Theme::radius, Theme::radius);
    p.fillPath(shape, currentFill());
    // The border lies inside the edge.
    const QRectF inner = outer.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(currentBorder(), w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner, Theme::radius - w / 2, Theme::radius - w / 2);
}

void OptionFace::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionFace::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace varnok
