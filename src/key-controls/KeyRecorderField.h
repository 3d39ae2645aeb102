#pragma once
// Shows which key starts one action and records another with one click and one key press. It keeps
// no key of its own: the key lives in a remap rule, the first of `keys`, which recording changes
// (or a new one from makeNew) and the remove button deletes, so a recorded key works at once. The
// window, clipboard and presentation panes put one in each of their key rows.
//
// The keys are recorded by the capture its links give (the rule screens' source-key capture, see
// ruleFieldLinks). Without one it listens itself: a key with the modifiers held, a modifier key
// pressed and let go alone, each with the keyboard type it came from; esc alone stops without
// recording. Keys come from Qt while the field has the focus and through a local monitor.

#include "base/Subscription.h"
#include "platform/Events.h"
#include "remap/RemapRule.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace varnok {

class MIcon;
class ThemeLabel;

class KeyRecorderField : public QWidget {
public:
    static constexpr double defaultWidth = 200;
    static constexpr int fieldHeight = 30;

    // What records the key: start gives the key to done, or calls ended when it stops without one.
    struct Capture {
        using Done = std::function<void(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboard)>;
        std::function<void(Done done, std::function<void()> ended)> start;
        std::function<void()> stop;
        // One event as the capture's monitor would take it; true when it was taken.
        std::function<bool(platform::Event&)> feed;
    };

    // What the field reads and changes of the model.
    struct Links {
        std::function<std::vector<RemapRule>()> keys;
        std::function<RemapRule()> makeNew;
        std::function<void(const RemapRule&)> saveRule;
        std::function<void(const RemapRule&)> deleteRule;
        std::function<std::optional<std::string>(const RemapRule&)> remapWarning;
        // Holds the program's keys back while the field listens itself.
        std::function<void(bool)> setRecording;
        std::optional<Capture> capture;
        // Calls back whenever the rules may have changed.
        std::function<Subscription(std::function<void()>)> watchRules;
        platform::EventTaps* taps = nullptr;
    };

    explicit KeyRecorderField(Links links, double width = defaultWidth, QWidget* parent = nullptr);
    ~KeyRecorderField() override;

    bool listening() const { return listening_; }
    const std::optional<std::string>& warning() const { return warning_; }
    // The main button: starts listening, or stops while it listens.
    void click();
    void removeKey();
    bool offersRemove() const;
    // One key event while listening; true when it was taken.
    bool capture(platform::Event event);
    void stop();

    // What the field shows: the prompt or the key texts, its tooltip and accessible name.
    std::string shownText() const;
    std::string tooltip() const;
    std::string accessibleText() const;
    std::string noteText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void record(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboardType);
    void refresh();

    Links links_;
    double width_;
    bool listening_ = false;
    bool hover_ = false;
    std::optional<std::string> warning_;
    // A modifier key down with nothing else yet: recorded alone when it comes up.
    std::optional<std::int64_t> pendingModifier_;
    std::optional<std::uint64_t> monitor_;
    QWidget* face_;
    QAbstractButton* remove_;
    MIcon* warnIcon_;
    ThemeLabel* note_;
    Subscription rules_;
    Subscription themed_;
};

} // namespace varnok
