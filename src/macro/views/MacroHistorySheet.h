#pragma once
// "前のバージョンに戻す": the earlier saved versions of one macro from every Mac's history, newest
// first, the chosen one's name and top-level steps, and the restore. It reads files in the
// background and writes nothing; both ways out go through its owner's closures.

#include "base/WeakGuard.h"
#include "macro/MacroHistory.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;
class QStackedLayout;

namespace varnok {

class ActionButton;
class Scheduler;
class ThemeLabel;

class MacroHistorySheet : public QDialog {
public:
    static constexpr int sheetWidth = 560;

    struct Version {
        int id = 0;   // its place in the list, 0 the newest
        TimePoint date = 0;
        std::string mac;
        Macro macro;
    };
    // Gathers the versions; runs on the background queue.
    using Gather = std::function<std::vector<MacroHistory::Version>()>;

    MacroHistorySheet(Macro macro, Gather gather, Scheduler& scheduler, std::function<void(const Macro&)> restore,
                      std::function<void()> close, QWidget* parent = nullptr);
    ~MacroHistorySheet() override;

    // Starts a load; the result arrives on the main thread, and is dropped once the sheet closed.
    void load();
    // What a finished load sets.
    void setVersions(const std::vector<MacroHistory::Version>& versions);
    void select(int id);
    void restore();

    bool loaded() const { return loaded_; }
    const std::vector<Version>& versions() const { return list_; }
    std::optional<int> selected() const { return selected_; }
    ActionButton* restoreButton() const { return restoreButton_; }
    // The texts the sheet shows now, top to bottom, for tests.
    std::vector<std::string> texts() const;
    // "2026年12月8日 9:30" in a Japanese interface; zone empty: the process's.
    static std::string dateText(TimePoint date, const std::string& zone = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* detail();

    Macro macro_;
    Gather gather_;
    Scheduler& scheduler_;
    std::function<void(const Macro&)> onRestore_;
    std::function<void()> onClose_;
    std::vector<Version> list_;
    bool loaded_ = false;
    bool open_ = false;
    std::optional<int> selected_;
    QVBoxLayout* content_ = nullptr;
    ActionButton* restoreButton_ = nullptr;
    WeakGuard guard_;
};

} // namespace varnok
