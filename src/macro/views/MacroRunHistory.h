#pragma once
// "最近の動き（この Mac）": the last eight runs of one macro from this Mac's run log, newest first,
// with when, how it was started, its result and its message or step. It keeps nothing: refresh()
// reads the log again (its owner calls it when the run log's version moves).

#include "look/Theme.h"
#include "macro/MacroRunLog.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok {

class MacroRunHistory : public QWidget {
public:
    static constexpr std::size_t shown = 8;

    // lines: the raw log lines of the macro, oldest first (MacroRunLog::last).
    explicit MacroRunHistory(std::function<std::vector<std::string>()> lines, QWidget* parent = nullptr);

    struct Label {
        std::string icon;
        ColorPair color;
        std::string text;
        bool operator==(const Label&) const = default;
    };
    static Label label(const std::string& result);
    // The log's time as "12月7日 23:40" in a Japanese interface; other text as it is. zone empty:
    // the process's.
    static std::string when(const std::string& at, const std::string& zone = {});
    // The entries shown: the last eight that decode, newest first.
    static std::vector<MacroRunEntry> entries(const std::vector<std::string>& lines);

    void refresh();
    // The rows' texts, for tests: one string a row, its columns joined by " | ".
    std::vector<std::string> rowTexts() const { return rowTexts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<std::vector<std::string>()> lines_;
    QVBoxLayout* rows_ = nullptr;
    std::vector<std::string> rowTexts_;
    int laidOutWidth_ = -1;
};

} // namespace varnok
