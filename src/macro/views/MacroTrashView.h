#pragma once
// "ゴミ箱": the macro trash, newest first, each entry with when and on which Mac it was deleted and
// how many key assignments and palette items went with it; "元に戻す" and "完全に削除…" per entry
// and "ゴミ箱を空にする…" for all. It keeps no copy: it draws the model's list again whenever it
// changes (another Mac's change included) and acts only through the model's methods. Only the rows
// in view are made (look/LazyRows). The confirmations are alerts of the platform's dialogs.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "macro/MacroTrash.h"

#include <QWidget>

#include <string>
#include <vector>

class QScrollArea;

namespace varnok {

class ActionButton;
class LazyRows;
class ThemeLabel;

class MacroTrashView : public QWidget {
public:
    explicit MacroTrashView(PaneServices services, QWidget* parent = nullptr);
    ~MacroTrashView() override;

    // "3月5日 9:07" in a Japanese interface; zone empty: the process's.
    static std::string when(TimePoint deletedAt, const std::string& zone = {});
    // The row's second line: "手順 2", "3月5日 9:07に Studio で削除" and, when it kept any,
    // "割り当て 2・パレット 1".
    static std::vector<std::string> details(const TrashedMacro& entry, const std::string& zone = {});

    // The confirmations: ask, then act through the model.
    void confirmEmpty();
    void confirmForever(const TrashedMacro& entry);

    // For tests.
    ActionButton* emptyButton() const { return empty_; }
    std::vector<std::string> rowTexts() const;
    // The buttons of every row, in the model's order: "元に戻す" and "完全に削除…"; the rows not
    // made yet are made.
    std::vector<std::pair<ActionButton*, ActionButton*>> rowButtons();
    LazyRows* rows() const { return rows_; }
    bool showsEmpty() const;

private:
    void refresh();
    QWidget* makeRow(const TrashedMacro& entry);

    PaneServices s_;
    ActionButton* empty_ = nullptr;
    ThemeLabel* note_ = nullptr;
    ThemeLabel* emptyText_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    LazyRows* rows_ = nullptr;
    int generation_ = 0;
    std::vector<Subscription> subscriptions_;
};

} // namespace varnok
