#pragma once
// The question a macro run asks: an icon, the message, the macro's name, for a text question a
// 300 × 24 field above the buttons, and the buttons in a row with the first, the default, at the
// right. Return chooses the first button and esc ends it without an answer.

#include "base/Subscription.h"
#include "platform/Alerts.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;

namespace varnok {

class ActionButton;
class MIcon;

class QuestionBox : public QDialog {
public:
    explicit QuestionBox(const platform::AlertRequest& request, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    const std::vector<ActionButton*>& buttons() const { return buttons_; }
    // Called once: the button chosen (-1 when the box went without one) and the field's text.
    std::function<void(const platform::AlertReply&)> onAnswer;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void choose(int button);
    void restyle();

    MIcon* icon_ = nullptr;
    QLineEdit* field_ = nullptr;
    std::vector<ActionButton*> buttons_;
    int chosen_ = -1;
    bool answered_ = false;
    Subscription themed_;
};

} // namespace varnok
