/*
 * Helpers shared by the step views: themed icons, notes, text fields and the start of a step drag.
 * Colours are pairs resolved with now(), so whatever must follow a theme change has to resolve
 * them again, as ThemedIcon does in its subscription. A drag packs its payload as plain text,
 * shows it to the hook if one is set, paints a small picture for the pointer and then hands both
 * to Qt.
 */
#include "macro/views/StepLook.h"

#include "look/ShownText.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnok {

namespace {
DragHook& dragHook() {
    static DragHook hook;
    return hook;
}
} // namespace

ThemedIcon::ThemedIcon(std::string name, double size, bool fill, ColorPair color, QWidget* parent)
    : MIcon(std::move(name), size, fill, 400, parent), color_(color) {
    setColor(color_.now());
    themed_ = Theme::onChange([this] { setColor(color_.now()); });
}

void ThemedIcon::setTint(ColorPair color) {
    if (color == color_) return;
    color_ = color;
    setColor(color_.now());
}

ThemeLabel* stepNote(const std::string& text, QWidget* parent) {
    auto* l = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    l->setWordWrap(true);
    return l;
}

// Takes the ink colour as it is at this call; after a theme change it has to be called again to
// match.
void faintPlaceholder(QWidget* field) {
    QPalette p = field->palette();
    QColor faint = Theme::ink.now();
    faint.setAlphaF(0.3f);
    p.setColor(QPalette::PlaceholderText, faint);
    field->setPalette(p);
}

QLineEdit* stepLine(const std::string& placeholder, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(QString::fromStdString(placeholder));
    f->setAccessibleName(QString::fromStdString(placeholder));
    f->setFont(UIType::body());
    faintPlaceholder(f);
    return f;
}

void setText(QLineEdit* field, const std::string& text) {
    const QString now = QString::fromStdString(text);
    // Setting the text of a line edit moves the cursor to the end and drops the selection, so an
    // equal text is left alone while someone types.
    if (field->text() != now) field->setText(now);
}

void setText(QPlainTextEdit* field, const std::string& text) {
    const QString now = QString::fromStdString(text);
    // Replacing the whole text would also reset the cursor and the undo history.
    if (field->toPlainText() != now) field->setPlainText(now);
}

QString literalMnemonic(const std::string& name) {
    QString s = QString::fromStdString(name);
    // "A & B" becomes "A && B", which Qt shows as "A & B"; a single "&" would be taken as a
    // shortcut mark.
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

void setDragHook(DragHook hook) { dragHook() = std::move(hook); }

void startStepDrag(QWidget* source, const std::string& payload, const std::string& icon, const std::string& label) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(payload));
    if (const auto& hook = dragHook()) hook(*data);
    // The face: the kind's icon and label on the soft accent.
    const QFont font = UIType::body();
    const QFontMetrics metrics(font);
    const QString shown = shownText(label, shownNameLimit);
    const int textWidth = metrics.horizontalAdvance(shown);
    // Margin, icon, gap, text, margin: a text 50 wide gives 92, and the text starts at 10 + 16 + 6
    // = 32.
    const QSize size(10 + 16 + 6 + textWidth + 10, 6 + std::max(16, metrics.height()) + 6);
    const qreal ratio = source->devicePixelRatioF();
    // Allocated in device pixels but painted in logical ones: at ratio 2, a face of 92 by 32 has
    // 184 by 64 pixels.
    QPixmap face(size * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), Theme::radius, Theme::radius);
        QColor ground = Theme::ground.now();
        p.fillPath(path, ground);
        p.fillPath(path, Theme::accentSoft.now());
        MIcon::paint(p, QRectF(10, (size.height() - 16) / 2.0, 16, 16), icon, 16, false, 400, Theme::accent.now());
        p.setFont(font);
        p.setPen(Theme::ink.now());
        p.drawText(QRectF(32, 0, textWidth + 1, size.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(face);
    // Returns only once the drag has ended, so the caller's next line runs after any drop.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace varnok
