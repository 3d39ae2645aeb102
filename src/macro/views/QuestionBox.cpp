/*
 * Builds the dialog for one alert request and turns its end into a single reply. The buttons and
 * Return go through choose(), which records an index and calls accept(); accept() and reject()
 * both run through done(), so that is where the reply is sent. answered_ closes the gate after the
 * first reply, and chosen_ stays -1 when the dialog ends without a button. Colours are set in
 * restyle(), once at the end of construction and again on each theme change.
 */
#include "macro/views/QuestionBox.h"

#include "look/ActionButton.h"
#include "look/EditorSheet.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varnok {

namespace {
constexpr int kTextWidth = 300;
}

QuestionBox::QuestionBox(const platform::AlertRequest& request, QWidget* parent) : QDialog(parent) {
    sheet::makeSheet(*this);
    setWindowTitle(QString::fromStdString(request.message));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    icon_ = new MIcon("help", 32, true, 400, this);
    top->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* message = new ThemeLabel(request.message, UIType::bodyBold(), Theme::ink, this);
    message->setWordWrap(true);
    message->setFixedWidth(kTextWidth);
    texts->addWidget(message);
    if (!request.informative.empty()) {
        auto* informative = new ThemeLabel(request.informative, UIType::note(), Theme::sub, this);
        informative->setWordWrap(true);
        informative->setFixedWidth(kTextWidth);
        texts->addWidget(informative);
    }
    if (request.textField) {
        texts->addSpacing(6);
        field_ = new QLineEdit(this);
        field_->setObjectName("answer");
        field_->setFixedSize(kTextWidth, 24);
        field_->setFont(UIType::body());
        field_->setAccessibleName(QString::fromStdString(request.fieldLabel));
        connect(field_, &QLineEdit::returnPressed, this, [this] { choose(0); });
        texts->addWidget(field_);
        inputFocusRing(field_);
    }
    top->addLayout(texts);
    column->addLayout(top);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* b = new ActionButton(request.buttons[i], i == 0 ? ActionKind::primary : ActionKind::sub,
                                   [this, index] { choose(index); }, this);
        b->setMinimumWidth(72);
        // buttons_ keeps the request's order, so an index into it is the index sent in the reply;
        // only the row below is reversed. Buttons A, B, C appear as C, B, A, and A still answers
        // 0.
        buttons_.push_back(b);
    }
    // The first, the default, stands at the right.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) row->addWidget(*it);
    column->addLayout(row);

    restyle();
    themed_ = Theme::onChange([this] { restyle(); });
}

void QuestionBox::restyle() {
    icon_->setColor(Theme::accent.now());
    if (!field_) return;
    // The style's own frame all but vanishes on the dark ground: the border is drawn in a tone
    // that stands out in both looks.
    QColor border = Theme::sub.now();
    border.setAlphaF(0.55f);
    // HexArgb keeps the alpha in the name: 0.55 gives a colour that starts with #8c. A plain
    // name() would drop it and draw the border at full strength.
    field_->setStyleSheet(QString("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 0 6px;"
                                  " background: %2; color: %3; selection-background-color: %4;"
                                  " selection-color: %5; }")
                              .arg(border.name(QColor::HexArgb), Theme::ground.now().name(), Theme::ink.now().name(),
                                   Theme::accent.now().name(), Theme::accentInk.now().name()));
}

void QuestionBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

void QuestionBox::choose(int button) {
    // With no buttons, choose(0) fails the range check, so Return does nothing. A second Return or
    // click after the reply stops at answered_.
    if (answered_ || button < 0 || button >= static_cast<int>(buttons_.size())) return;
    chosen_ = button;
    accept();
}

void QuestionBox::done(int result) {
    if (!answered_) {
        // Set before the callback, so that a callback which closes the box again cannot send a
        // second reply. The field is read here too, while the dialog still exists; closing may
        // delete it.
        answered_ = true;
        platform::AlertReply reply;
        reply.button = chosen_;
        if (field_) reply.text = field_->text().toStdString();
        if (onAnswer) onAnswer(reply);
    }
    QDialog::done(result);
}

} // namespace varnok
