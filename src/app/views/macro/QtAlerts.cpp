/*
 * Shows an alert request as a Qt message box and reports the answer through a callback. ask
 * returns as soon as the box is open; the reply is put together later, when the box emits
 * finished, from the clicked button's position in the request and the text of the optional field.
 */
#include "app/views/macro/QtAlerts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <vector>

namespace varnok {

void QtAlerts::ask(const platform::AlertRequest& request, std::function<void(const platform::AlertReply&)> done) {
    // Not exec(): the run waits for the answer while keys, timers and other runs go on.
    auto* box = new QMessageBox(QApplication::activeWindow());
    // Nobody else owns the box once ask has returned, so it deletes itself on closing, along with
    // its child field.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setText(QString::fromStdString(request.message));
    box->setInformativeText(QString::fromStdString(request.informative));
    std::vector<QAbstractButton*> buttons;
    // All share one role, so the answer is told by position and not by role. The first one becomes
    // the default.
    for (const std::string& title : request.buttons) buttons.push_back(box->addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    if (!buttons.empty()) box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    QLineEdit* field = nullptr;
    if (request.textField) {
        field = new QLineEdit(box);
        field->setFixedSize(300, 24);
        field->setAccessibleName(QString::fromStdString(request.fieldLabel));
        // Adds a row below the existing ones, across the full width.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Shared, since the handler captures by value and cannot change a plain bool; it limits done
    // to one call per box.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, field, done, answered](int) {
        if (*answered) return;
        *answered = true;
        platform::AlertReply reply;
        // If no listed button was clicked, reply.button keeps its initial value.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box->clickedButton() == buttons[i]) reply.button = static_cast<int>(i);
        if (field) reply.text = field->text().toStdString();
        done(reply);
    });
    box->open();
    if (field) field->setFocus();
}

} // namespace varnok
