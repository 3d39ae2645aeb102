#pragma once
// The presentation page: the title with the tab strip of the four tools (the chosen tab kept in the
// user default "presentPaneTab"; a value that names no tool shows the drawing and is kept), and the
// chosen tool's section: its switch and key on top, its options below, dimmed and inert while the
// tool is off. It keeps no copy of the settings: every control reads the model when it is drawn and
// writes one changed copy of the whole settings, which the model saves and applies only when it
// differs. A model change refreshes the section in place, so a field being typed in keeps its focus.

#include "app/PaneServices.h"
#include "base/Published.h"
#include "look/Binding.h"
#include "look/PaneTabs.h"
#include "present/PresentSettings.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

namespace platform {
class EventTaps;
class Sound;
class UserDefaults;
} // namespace platform

class PresentKeyField;
namespace present_parts {
class DimmedBody;
}

class PresentPane : public QWidget {
public:
    static constexpr const char* tabKey = "presentPaneTab";
    static constexpr int sectionMaxWidth = 760;
    static constexpr int labelWidth = 96;

    struct Services {
        PaneServices pane;
        platform::UserDefaults& defaults;
        platform::EventTaps* taps = nullptr;
        platform::Sound* sound = nullptr;
        bool macDesktop = true;   // the texts of a Mac
        bool keysAct = false;     // the tools' keys act on the desktop
    };

    explicit PresentPane(Services services, QWidget* parent = nullptr);
    ~PresentPane() override;

    // The strip's tabs with their "オフ" badges for these settings.
    static std::vector<PaneTab> tabs(const PresentSettings& settings);
    std::string storedTab() const;
    // The tool whose section shows: the stored tab's, else the drawing.
    PresentAction shownAction() const;

    // One change of the settings: a copy, changed, assigned whole.
    void write(const std::function<void(PresentSettings&)>& change);
    template <class Part, class T>
    Binding<T> bind(Part PresentSettings::*part, T Part::*field) {
        return {[this, part, field] { return presentSettings().get().*part.*field; },
                [this, part, field](const T& v) { write([&](PresentSettings& s) { s.*part.*field = v; }); }};
    }
    template <class Part>
    Binding<QColor> colorBinding(Part PresentSettings::*part, std::uint32_t Part::*field) {
        return {[this, part, field] { return color(presentSettings().get().*part.*field); },
                [this, part, field](const QColor& c) { write([&](PresentSettings& s) { s.*part.*field = hex(c); }); }};
    }
    // One colour of a list: a missing entry reads as white; writing it fills the list with white up to it.
    template <class Part>
    Binding<QColor> colorBinding(Part PresentSettings::*part, std::vector<std::uint32_t> Part::*field, std::size_t index) {
        return {[this, part, field, index] {
                    const auto& list = presentSettings().get().*part.*field;
                    return color(index < list.size() ? list[index] : 0xFFFFFF);
                },
                [this, part, field, index](const QColor& c) {
                    write([&](PresentSettings& s) {
                        auto& list = s.*part.*field;
                        if (list.size() <= index) list.resize(index + 1, 0xFFFFFF);
                        list[index] = hex(c);
                    });
                }};
    }
    // 0xRRGGBB of a colour in sRGB, each channel to the nearest step (halves up), alpha dropped;
    // white for a colour that does not convert.
    static std::uint32_t hex(const QColor& color);
    static QColor color(std::uint32_t hex);

    Published<PresentSettings>& presentSettings() const { return s_.pane.presentSettings(); }
    PaneTabs& tabStrip() const { return *tabs_; }
    // The shown section's parts.
    QAbstractButton* sectionSwitch() const { return switch_; }
    PresentKeyField* keyField() const { return keyField_; }
    present_parts::DimmedBody* sectionBody() const { return body_; }
    QWidget* section() const { return section_; }
    // Reads the model again: badges, switch, dimming and every control of the section.
    void refresh();

    // As tall as it is given: the content view places panes at the top.
    QSize sizeHint() const override { return {740, 4000}; }

    // The parts every section is built of. A filling row gives its content the whole width (grids of
    // tiles, the message field); other contents keep their own width, leading.
    QWidget* row(const std::string& label, QWidget* content, bool fill = false);
    QWidget* note(const std::string& text);

private:
    void rebuild();
    QWidget* makeSection(PresentAction action, Binding<bool> on, QWidget* content);
    QWidget* drawSection();
    QWidget* whiteboardSection();
    QWidget* cursorSection();
    QWidget* timerSection();
    QWidget* messagePresets();
    QWidget* presetChip(const std::string& text, bool selected, bool removable);
    // Runs at each refresh while the section shows.
    void onRefresh(std::function<void()> fn) { refreshers_.push_back(std::move(fn)); }

public:
    // The timer's message presets.
    bool canAddMessagePreset() const;
    void addMessagePreset();
    void selectMessagePreset(const std::string& text);
    void deleteMessagePreset(const std::string& text);
    // The end sound: stored and played, the selected one too.
    void chooseSound(const std::string& name);
    // The drawing's candidate lists.
    void changeWidth(std::int64_t index, double value);
    void resetWidths();
    void changeTextSize(std::int64_t index, double value);
    void resetTextSizes();
    // A candidate's label: its whole-number part in digits.
    static std::string candidateLabel(double value);
    // The drawing's key help, with the tools' letters.
    std::string drawKeyHelp() const;

private:
    Services s_;
    PaneTabs* tabs_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* section_ = nullptr;
    QAbstractButton* switch_ = nullptr;
    PresentKeyField* keyField_ = nullptr;
    present_parts::DimmedBody* body_ = nullptr;
    Binding<bool> on_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
