#include "macro/views/QtAlerts.h"

#include "macro/views/QuestionBox.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QLineEdit>

namespace varnok {

void QtAlerts::ask(const platform::AlertRequest& request, std::function<void(const platform::AlertReply&)> done) {
    // Not exec(): the run waits for the answer while keys, timers and other runs go on.
    auto* box = new QuestionBox(request, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->onAnswer = std::move(done);
    box->open();
    platform::QtHost::raise(*box);
    platform::QtHost::activate(*box);
    if (box->field()) box->field()->setFocus();
}

} // namespace varnok
