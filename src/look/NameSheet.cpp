/*
 * Asks for one name in a small modal form and hands it, trimmed, to a callback. Each edit runs
 * refresh(), which switches the save button; the button and the keyboard both end in save().
 */
#include "look/NameSheet.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/EditorSheet.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnok {

NameSheet::NameSheet(const std::string& title, const std::string& name, std::function<void(const std::string&)> save,
                     QWidget* parent)
    : QDialog(parent), onSave_(std::move(save)) {
    QVBoxLayout* column = sheet::smallColumn(*this, sheetWidth);
    title_ = new ThemeLabel(title, UIType::title(), Theme::ink, this);
    title_->setWordWrap(true);
    title_->setFixedWidth(sheetWidth - 48);
    column->addWidget(title_);

    field_ = sheet::lineField(*this, sheetWidth, L("名前"), L("名前"));
    field_->setText(QString::fromStdString(name));
    // Connected after the first setText(), because refresh() uses save_, which is not set until
    // the buttons exist.
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(field_);

    // this-> is needed: the constructor's parameter save hides the method and has already been
    // moved from.
    const sheet::Buttons buttons = sheet::cancelAndSave(*column, *this, [this] { reject(); }, [this] { this->save(); });
    cancel_ = buttons.cancel;
    save_ = buttons.save;
    refresh();
}

bool NameSheet::isBlank(std::string_view name) { return trimSpaces(name).empty(); }

std::string NameSheet::title() const { return title_->text(); }
std::string NameSheet::name() const { return field_->text().toStdString(); }

void NameSheet::refresh() { save_->setEnabled(!isBlank(name())); }

void NameSheet::save() {
    // The disabled button does not cover calls from keyPressEvent() or from outside, so the check
    // is repeated.
    if (isBlank(name())) return;
    // The callback runs before accept(), while the sheet is still open.
    if (onSave_) onSave_(trimSpaces(name()));
    accept();
}

void NameSheet::keyPressEvent(QKeyEvent* event) {
    if (!sheet::cancelOrSave(*this, *event, [this] { save(); })) QDialog::keyPressEvent(event);
}

void NameSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::ground.now()); }

} // namespace varnok
