#pragma once
// The launcher page: the toolbar with the list or keyboard choice and the add button, the pause
// banner, and the entries as a list, on the keyboard, or the empty state. The entry editor opens as
// a window-modal sheet while the model holds an entry being edited.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "look/ModelSheet.h"
#include "settings/LaunchEntry.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace varnok {

class ActionButton;
class LauncherModel;
class ThemeLabel;

class EmptyState : public QWidget {
public:
    explicit EmptyState(const PaneServices& services, QWidget* parent = nullptr);
    ActionButton* addButton() const { return add_; }

private:
    ActionButton* add_;
};

class LauncherPane : public QWidget {
public:
    explicit LauncherPane(const PaneServices& services, QWidget* parent = nullptr);
    ~LauncherPane() override;

    // Sets the model's editing to a fresh entry with nothing chosen.
    static void newEntry(LauncherModel& model);

    // What the content shows now: EmptyState, EntryList or KeyboardMap.
    QWidget* content() const { return content_; }
    QWidget* banner() const { return banner_; }
    ActionButton* resumeButton() const { return resume_; }
    QWidget* addButton() const { return add_; }
    QDialog* sheet() const { return sheet_.sheet(); }

    QSize minimumSizeHint() const override;
    // As tall as it is let be: the main window places panes at its top.
    QSize sizeHint() const override;

private:
    enum class Shows { nothing, empty, list, keyboard };
    void refreshContent();

    PaneServices s_;
    QVBoxLayout* column_;
    QWidget* banner_;
    ActionButton* resume_;
    QWidget* add_;
    QWidget* content_ = nullptr;
    Shows shows_ = Shows::nothing;
    ModelSheet<LaunchEntry> sheet_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
