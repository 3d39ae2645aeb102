#pragma once
// The one-field sheet in which the user names something: a palette, a macro, a group of macros.
// "保存" stays off while the name holds nothing but spaces and tabs (the ideographic space too, line
// breaks not); the name is saved trimmed the same way, and cancelling never calls save.

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

class QLineEdit;

namespace varnok {

class ActionButton;
class ThemeLabel;

class NameSheet : public QDialog {
public:
    static constexpr int sheetWidth = 420;

    // title: shown as it is (already localised); name: what the field starts with.
    NameSheet(const std::string& title, const std::string& name, std::function<void(const std::string&)> save,
              QWidget* parent = nullptr);

    static bool isBlank(std::string_view name);

    std::string title() const;
    std::string name() const;
    QLineEdit* field() const { return field_; }
    ActionButton* saveButton() const { return save_; }
    ActionButton* cancelButton() const { return cancel_; }
    // Saves when the name is not blank, then closes.
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::function<void(const std::string&)> onSave_;
    ThemeLabel* title_;
    QLineEdit* field_;
    ActionButton* cancel_;
    ActionButton* save_;
};

} // namespace varnok
