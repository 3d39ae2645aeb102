#pragma once
// "まとまり": puts the edited macro in an existing group, in none, or in a new one whose name is
// typed; the choice goes to the owner's save (the empty string: no group).

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;

namespace varnok {

class ActionButton;
class ChoiceTilesBase;

class GroupSheet : public QDialog {
public:
    static constexpr int sheetWidth = 480;
    // The key of the tile "新しいまとまり": no group can be named so.
    static inline const std::string freshKey = std::string("\x01") + "new";

    GroupSheet(std::string current, std::vector<std::string> groups, std::function<void(const std::string&)> save,
               QWidget* parent = nullptr);

    const std::string& pick() const { return pick_; }
    void choose(const std::string& key);
    QLineEdit* freshField() const { return fresh_; }
    ChoiceTilesBase* tiles() const { return tiles_; }
    ActionButton* saveButton() const { return save_; }
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::function<void(const std::string&)> onSave_;
    std::string pick_;
    QLineEdit* fresh_ = nullptr;
    ChoiceTilesBase* tiles_ = nullptr;
    ActionButton* save_ = nullptr;
};

} // namespace varnok
