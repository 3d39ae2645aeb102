#pragma once
// Shows which key starts one action and records another with one click and one key press. It keeps
// no key of its own: the key lives in a remap rule of the model (the first of `keys`, or a new one
// from makeNew), saved through the model; esc or a second click stops recording unchanged.

#include "app/AppModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;

namespace varnok {

class MIcon;
class ThemeLabel;

class WindowKeyRecorder : public QWidget {
public:
    WindowKeyRecorder(AppModel& model, std::vector<RemapRule> keys, std::function<RemapRule()> makeNew,
                     double width = 200, QWidget* parent = nullptr);
    ~WindowKeyRecorder() override;

    bool capturing() const { return capturing_; }
    const std::optional<std::string>& warning() const { return warning_; }
    // The main button's click.
    void click();
    void remove();
    // A key as the capture receives it: the virtual key code and the side modifier bits.
    void captured(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboardType);
    std::string shownText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void stop();
    void refresh();

    AppModel& model_;
    std::vector<RemapRule> keys_;
    std::function<RemapRule()> makeNew_;
    bool capturing_ = false;
    bool hover_ = false;
    std::optional<std::string> warning_;
    QWidget* field_ = nullptr;
    ThemeLabel* label_ = nullptr;
    QWidget* removeButton_ = nullptr;
    MIcon* warnIcon_ = nullptr;
    ThemeLabel* note_ = nullptr;
};

} // namespace varnok
