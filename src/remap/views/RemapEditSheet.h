#pragma once
// The sheet in which one remap rule is added or edited: it edits its own copy, shown as one sentence
// above the form, and hands it to the model on save or delete; cancelling drops it. The remap pages
// pass their section; the palette and macro pages none.

#include "look/Theme.h"
#include "remap/RemapRule.h"
#include "remap/views/RemapServices.h"

#include <QDialog>

#include <array>
#include <functional>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class AppListEditor;
class SegmentedChoiceBase;
class SourceKeyRecorder;
class TargetEditor;
class ThemeLabel;

class RemapEditSheet : public QDialog {
public:
    static constexpr int sheetWidth = 760, sheetHeight = 700;
    static constexpr std::array<double, 5> longPresses{0.3, 0.5, 0.8, 1.0, 1.5};

    RemapEditSheet(const RemapServices& services, RemapRule rule, std::optional<RemapSection> section,
                   QWidget* parent = nullptr);
    ~RemapEditSheet() override;

    // The kinds the target and the hold target may take, for a trigger and a section.
    static std::vector<RemapTargetKind> mainKinds(RemapTrigger trigger, std::optional<RemapSection> section);
    static std::vector<RemapTargetKind> holdKinds(std::optional<RemapSection> section);
    static std::string triggerNote(const RemapRule& rule);

    const RemapRule& rule() const { return rule_; }
    // Changes the working copy as a control of the form would, reactions included.
    void edit(const std::function<void(RemapRule&)>& change);
    void setRecordedKeyboard(std::optional<std::int64_t> keyboard);
    std::optional<std::int64_t> recordedKeyboard() const { return recorded_; }
    bool isNew() const;
    void save();
    // Asks, then deletes.
    void confirmDelete();
    std::string deleteMessage() const;

    ThemeLabel* titleLabel() const { return title_; }
    ThemeLabel* sentenceLabel() const { return sentence_; }
    SourceKeyRecorder* sourceRecorder() const { return source_; }
    SourceKeyRecorder* secondRecorder() const { return second_; }
    TargetEditor* targetEditor() const { return target_; }
    TargetEditor* holdEditor() const { return hold_; }
    ActionButton* saveButton() const { return save_; }
    ActionButton* cancelButton() const { return cancel_; }
    ActionButton* deleteButton() const { return delete_; }
    // What the form shows now.
    std::vector<RemapTrigger> offeredTriggers() const { return offered_; }
    bool showsAnySide() const;
    bool showsSecondKeyWarning() const;
    bool showsKeyboardRow() const;
    std::string keyboardNote() const;
    ColorPair keyboardNoteColor() const;
    std::string targetLabel() const;
    // The long-press segment chosen; none when the stored time is not one of the five.
    std::optional<double> longPressShown() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();
    void refresh();
    void rebuildTriggers();
    void fixKinds();

    RemapServices s_;
    RemapRule rule_;
    std::optional<RemapSection> section_;
    std::optional<std::int64_t> recorded_;
    // What the reactions compare against.
    std::uint32_t lastFrom_;
    RemapTrigger lastTrigger_;
    bool changing_ = false;
    bool again_ = false;

    ThemeLabel* title_;
    ThemeLabel* sentence_;
    QVBoxLayout* rows_;
    SourceKeyRecorder* source_;
    QCheckBox* anySide_;
    QWidget* triggerHost_;
    QWidget* triggerTiles_ = nullptr;
    std::vector<RemapTrigger> offered_;
    ThemeLabel* triggerNote_;
    QWidget* simultaneous_;
    SourceKeyRecorder* second_;
    ThemeLabel* secondWarning_;
    SegmentedChoiceBase* longPress_;
    ThemeLabel* targetLabel_;
    TargetEditor* target_;
    QWidget* holdRow_;
    TargetEditor* hold_;
    SegmentedChoiceBase* scope_;
    AppListEditor* apps_;
    QWidget* keyboardRow_;
    SegmentedChoiceBase* keyboardChoice_;
    ThemeLabel* keyboardNote_;
    ActionButton* delete_;
    ActionButton* cancel_;
    ActionButton* save_;
};

} // namespace varnok
