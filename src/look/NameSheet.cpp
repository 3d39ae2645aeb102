#include "look/NameSheet.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/EditorSheet.h"
#include "look/FocusRing.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

NameSheet::NameSheet(const std::string& title, const std::string& name, std::function<void(const std::string&)> save,
                     QWidget* parent)
    : QDialog(parent), onSave_(std::move(save)) {
    sheet::makeSheet(*this);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetFixedSize);

    title_ = new ThemeLabel(title, UIType::title(), Theme::ink, this);
    title_->setWordWrap(true);
    title_->setFixedWidth(sheetWidth - 48);
    column->addWidget(title_);

    field_ = new QLineEdit(this);
    field_->setFont(UIType::body());
    field_->setText(QString::fromStdString(name));
    field_->setPlaceholderText(QString::fromStdString(L("名前")));
    field_->setAccessibleName(QString::fromStdString(L("名前")));
    QPalette pal = field_->palette();
    QColor prompt = Theme::ink.now();
    prompt.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, prompt);
    field_->setPalette(pal);
    field_->setFixedWidth(sheetWidth - 48);
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(field_);
    inputFocusRing(field_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new ActionButton(L("キャンセル"), ActionKind::sub, [this] { reject(); }, this);
    buttons->addWidget(cancel_);
    save_ = new ActionButton(L("保存"), ActionKind::primary, [this] { this->save(); }, this);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    refresh();
}

bool NameSheet::isBlank(std::string_view name) { return trimSpaces(name).empty(); }

std::string NameSheet::title() const { return title_->text(); }
std::string NameSheet::name() const { return field_->text().toStdString(); }

void NameSheet::refresh() { save_->setEnabled(!isBlank(name())); }

void NameSheet::save() {
    if (isBlank(name())) return;
    if (onSave_) onSave_(trimSpaces(name()));
    accept();
}

void NameSheet::keyPressEvent(QKeyEvent* event) {
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

void NameSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
