#pragma once
// The palette feature's page: the toolbar (the add-setting button, "項目を追加"), the palettes with
// the keys that open them and their counts, the selected palette's items, and a live sample of its
// panel above the panel options. The page keeps only which sheet or question is open and the
// placement default; every change goes through the model. Its sheets (the item editor, the rule
// editor, the name sheet) are window-modal children of the main window; the two deletions ask
// through the platform's alerts.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "look/ModelSheet.h"
#include "palette/KeyPalette.h"
#include "remap/RemapRule.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

class AddSettingButton;
class ActionButton;
class LazyRows;
class PaletteItemList;
class PaletteModel;
class PalettePreview;
class ThemeLabel;

class PalettePane : public QWidget {
public:
    static constexpr int listWidth = 220;

    // One request for the name sheet: no palette names a new one.
    struct NameRequest {
        Uuid id = Uuid::random();
        std::optional<Uuid> palette;
        std::string name;
        NameRequest(std::optional<Uuid> palette, std::string name) : palette(palette), name(std::move(name)) {}
    };

    // The sheet that edits a rule for one of the page's keys; the remap feature makes it.
    using RuleSheet = std::function<QDialog*(const RemapRule& rule, QWidget* window)>;

    PalettePane(const PaneServices& services, RuleSheet ruleSheet, QWidget* parent = nullptr);
    ~PalettePane() override;

    PaletteModel& model() const { return model_; }
    // The palette the page works on: the stored selection, else the first; never written back.
    static std::optional<KeyPalette> selectedIn(const PaletteModel& model);
    std::optional<KeyPalette> selected() const { return selectedIn(model_); }
    // The keys that open the palette, in rule order, joined by "・"; none when no rule does.
    std::optional<std::string> keyText(const KeyPalette& palette) const;

    // What the page's controls ask for.
    void addItem();
    void editItem(const PaletteItem& item, const KeyPalette& palette);
    void askName(NameRequest request);
    void askDelete(const KeyPalette& palette);
    void askDeleteItem(const PaletteItem& item);
    // The first rule that opens the palette, or a new one with no key yet, into the rule editor.
    void assignKey(const KeyPalette& palette);

    // The alerts' texts.
    static std::string deleteTitle(const KeyPalette& palette);
    static std::string deleteMessage(const KeyPalette& palette);
    static std::string itemDeleteTitle(const PaletteItem& item);
    static std::string itemDeleteMessage();

    const std::optional<NameRequest>& naming() const { return naming_; }
    std::string placement() const;
    void setPlacement(const std::string& value);

    QWidget* toolbar() const { return toolbar_; }
    AddSettingButton* addPaletteButton() const { return addPalette_; }
    ActionButton* addItemButton() const { return addItem_; }
    QWidget* emptyState() const { return empty_; }
    // The rows of the palette list, in order; empty in the empty state.
    // Makes every row: for tests.
    std::vector<QWidget*> paletteRows() const;
    PaletteItemList* itemList() const { return items_; }
    PalettePreview* preview() const { return preview_; }
    QCheckBox* detailBox() const { return detail_; }
    QWidget* detailOptions() const { return detailOptions_; }
    QWidget* placementTiles() const { return tiles_; }
    ThemeLabel* lastPlaceNote() const { return lastNote_; }
    double lastPlaceNoteOpacity() const;
    // The sheet open now (item editor, rule editor or name sheet).
    QDialog* sheet() const;

    QSize minimumSizeHint() const override;
    // The main window puts pages at the top: the page asks for all the height there is.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 10000}; }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshRows();
    void refreshOptions();
    void buildColumns();
    void clearContent();
    QWidget* buildOptions();
    void openSnapshotSheet();

    PaneServices s_;
    PaletteModel& model_;
    std::optional<NameRequest> naming_;
    std::optional<KeyPalette> pendingDelete_;
    std::optional<PaletteItem> pendingItemDelete_;
    ModelSheet<PaletteEdit> itemSheet_;
    ModelSheet<RemapRule> ruleSheet_;
    QPointer<QDialog> nameSheet_;

    QVBoxLayout* column_;
    QWidget* toolbar_;
    AddSettingButton* addPalette_;
    ActionButton* addItem_;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    LazyRows* listRows_ = nullptr;
    std::uint64_t rowsGeneration_ = 0;
    PaletteItemList* items_ = nullptr;
    PalettePreview* preview_ = nullptr;
    QWidget* options_ = nullptr;
    QWidget* detailOptions_ = nullptr;
    QCheckBox* detail_ = nullptr;
    QWidget* tiles_ = nullptr;
    ThemeLabel* lastNote_ = nullptr;
    std::vector<Subscription> watches_;
};

// One palette in the list: its name, the keys that open it (or "キーなし") and its count.
class PaletteRow : public QWidget {
public:
    PaletteRow(PalettePane& pane, const KeyPalette& palette, bool selected, QWidget* parent = nullptr);

    const Uuid& palette() const { return id_; }
    bool selected() const { return selected_; }
    std::string nameText() const;
    // The key cap's text, or "キーなし".
    std::string keysText() const;
    std::string countText() const;
    void fillMenu(QMenu& menu);
    void click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PalettePane& pane_;
    KeyPalette palette_;
    Uuid id_;
    bool selected_;
    QHBoxLayout* row_;
    ThemeLabel* name_;
    QWidget* tail_;
    std::string keys_;
    ThemeLabel* count_;
};

} // namespace varnok
