#pragma once
// What a rule does: the kind tiles in titled groups, and under them the editor of the chosen kind.
// It works straight on the bound target; when the kind changes (a tile or any other writer), the
// fields the new kind reads are brought into range.

#include "base/Subscription.h"
#include "look/Binding.h"
#include "remap/RemapTarget.h"
#include "remap/views/RemapServices.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok {

class ActionButton;
class ChoiceTilesBase;
class KeyRecorder;

std::string icon(RemapTargetKind kind);

class TargetEditor : public QWidget {
public:
    struct Group {
        std::string title;
        std::vector<RemapTargetKind> kinds;
        int columns;
    };
    static const std::vector<Group>& groups();
    static constexpr std::size_t maxKeys = 10;
    // What a change to `kind` does to the other fields.
    static void kindChanged(RemapTarget& target);

    TargetEditor(const RemapServices& services, Binding<RemapTarget> target, std::vector<RemapTargetKind> kinds,
                 std::vector<std::string> apps, QWidget* parent = nullptr);

    void setKinds(std::vector<RemapTargetKind> kinds);
    void setApps(std::vector<std::string> apps);
    // Reads the binding again; a kind changed elsewhere brings its fields into range.
    void refresh();

    // The groups shown, by their titles, and the kinds each offers.
    std::vector<std::pair<std::string, std::vector<RemapTargetKind>>> shownGroups() const { return shown_; }
    std::vector<QWidget*> groupWidgets() const { return groupWidgets_; }
    QWidget* kindEditor() const { return editor_; }
    // The key list of a sequence.
    ActionButton* addKeyButton() const { return addKey_; }
    std::vector<KeyRecorder*> keyRecorders() const { return keyRecorders_; }
    void addKey();
    void removeKey(std::size_t index);
    // The texts of the notes shown under the kind's editor.
    std::vector<std::string> notes() const;

private:
    void rebuildTiles();
    void refreshTiles();
    void rebuildEditor();
    void set(const RemapTarget& t);
    QWidget* keyList(QWidget* parent);
    QWidget* note(const std::string& text, QWidget* parent);

    RemapServices s_;
    Binding<RemapTarget> target_;
    std::vector<RemapTargetKind> kinds_;
    std::vector<std::string> apps_;
    RemapTargetKind shownKind_;
    QVBoxLayout* column_;
    QWidget* tiles_ = nullptr;
    QWidget* editor_ = nullptr;
    ActionButton* addKey_ = nullptr;
    std::vector<KeyRecorder*> keyRecorders_;
    std::vector<std::string> notes_;
    std::vector<std::pair<std::string, std::vector<RemapTargetKind>>> shown_;
    std::vector<QWidget*> groupWidgets_;
    std::vector<ChoiceTilesBase*> kindTiles_;
};

} // namespace varnok
