#pragma once
// A list of applications kept as bundle identifiers, in the order they were added: each row with the
// application's icon and name (the identifier where none is installed) and a remove button; the add
// button opens a panel in the applications folder, several at once, never adding one twice.

#include "look/Binding.h"
#include "remap/views/RemapServices.h"

#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok {

class ActionButton;
class ThemeLabel;

class AppListEditor : public QWidget {
public:
    AppListEditor(const RemapServices& services, Binding<std::vector<std::string>> apps, QWidget* parent = nullptr);

    // Runs the open panel and appends what it chose.
    void choose();
    // Takes out every copy of the identifier.
    void remove(const std::string& bundleID);
    // The rows' texts, in order.
    std::vector<std::string> rowTexts() const;
    bool showsNote() const;
    ActionButton* addButton() const { return add_; }

private:
    void rebuild();

    RemapServices s_;
    Binding<std::vector<std::string>> apps_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> rows_;
    ActionButton* add_;
    ThemeLabel* note_;
};

} // namespace varnok
