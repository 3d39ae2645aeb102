#pragma once
// One run of the screen-snapshot mode: the model filled with sample or empty data, one chosen screen
// built off every display, and after it settled, that screen drawn to a PNG (or, for "minwidth", a
// report of minimum widths written), then the process ended with the outcome's status.

#include "app/FeaturePlug.h"
#include "app/views/settings/SettingsTab.h"
#include "settings/Feature.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok {

class AppModel;
class ContentView;
class Engines;
class MainWindow;

class SnapshotRun {
public:
    enum class Screen { windowChoices, minWidth, presentFull, onboarding, paletteDetail, settingDraft, addSetting,
                        settings, appPicker, main };

    struct Hooks {
        // The delegate's main window, made if there is none; may give none.
        std::function<MainWindow*()> mainWindow;
        // A content view for the width report, hosted alone.
        std::function<std::unique_ptr<ContentView>()> content;
        std::function<void(int status)> exit;
        // The feature that draws the mode, ahead of the screens built here; none: no feature does.
        std::function<const SnapshotMode*(const std::string& mode)> featureMode;
    };

    SnapshotRun(Engines& engines, AppModel& model, Hooks hooks);
    ~SnapshotRun();

    // Reads the environment, builds the screen and schedules the drawing.
    void start();

    static Screen screenFor(const std::string& mode);
    static SettingsTab tabFor(const std::string& mode);
    static Feature featureFor(const std::string& mode);
    // Seconds the screen is given to settle before it is drawn.
    static double waitFor(Screen screen);
    // True when the mode draws the attached sheet (when there is one) instead of the main window.
    static bool drawsSheet(const std::string& mode);
    static std::string widthLine(Feature feature, double whole, double pane);

    // The window being drawn, once built.
    QWidget* shown() const { return shown_; }

private:
    void prepareModel();
    void runMain(const std::string& mode);
    void runWidthReport();
    void show(QWidget* window, double seconds, std::function<QWidget*()> pick);
    void draw(QWidget* view);
    // Ends the run, with one line on standard error for a failure.
    void finish(int status, const std::string& why = {});

    Engines& engines_;
    AppModel& model_;
    Hooks hooks_;
    std::string path_;
    // What the shown window reads from: declared first, so it outlives the window.
    std::shared_ptr<void> ownData_;
    std::unique_ptr<QWidget> own_;
    QPointer<QWidget> shown_;
    bool finished_ = false;
};

} // namespace varnok
