#pragma once
// "まとまりを並べ替え": the group names in a list the user reorders by dragging; "保存" hands the
// order to the owner's save. The sheet keeps its own copy: nothing reaches the macros before that.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace varnok {

class ActionButton;

class GroupOrderSheet : public QDialog {
public:
    static constexpr int sheetWidth = 420;
    static constexpr int sheetHeight = 520;

    GroupOrderSheet(std::vector<std::string> groups, std::function<void(const std::vector<std::string>&)> save,
                    QWidget* parent = nullptr);

    // The order shown now.
    std::vector<std::string> groups() const;
    // Moves the rows at the offsets in front of the one at `to` (the end when past it), as a drag does.
    void move(const std::vector<int>& rows, int to);
    void save();

    QListWidget* list() const { return list_; }
    ActionButton* saveButton() const { return save_; }
    ActionButton* cancelButton() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addRow(const std::string& name, int at = -1);

    std::function<void(const std::vector<std::string>&)> onSave_;
    QListWidget* list_;
    ActionButton* cancel_;
    ActionButton* save_;
};

} // namespace varnok
