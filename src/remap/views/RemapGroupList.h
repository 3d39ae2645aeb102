#pragma once
// The left column of the remap pages: the search field, the application groups of the page's
// section with their counts, the button that adds an application, and the confirmed removal of an
// application from every rule limited to it. A click on a group makes it the model's group.

#include "remap/RemapGroup.h"
#include "base/Subscription.h"
#include "remap/RemapRule.h"
#include "look/Theme.h"
#include "remap/views/RemapServices.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class MIcon;
class ThemeLabel;

// A group's icon, 18 points: the application's own when it is installed, else a glyph.
class RemapGroupIcon : public QWidget {
public:
    RemapGroupIcon(const RemapServices& services, RemapGroup group, QWidget* parent = nullptr);
    // The glyph drawn; empty when the application's icon is.
    const std::string& glyph() const { return glyph_; }
    QSize sizeHint() const override { return {18, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    std::string glyph_;
};

class RemapGroupRow : public QAbstractButton {
public:
    RemapGroupRow(const RemapServices& services, RemapGroup group, bool selected, std::optional<RemapSection> section,
                  QWidget* parent = nullptr);
    const RemapGroup& group() const { return group_; }
    bool selected() const { return selected_; }
    bool allOff() const { return allOff_; }
    bool missing() const { return missing_; }
    std::string title() const;
    std::string countText() const;
    ColorPair titleColor() const;
    // The context menu's items: only an application's group has one.
    void fillMenu(QMenu& menu);

    std::function<void(const std::string& bundleID)> onRemove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    RemapServices s_;
    RemapGroup group_;
    bool selected_;
    bool allOff_ = false;
    bool missing_ = false;
    ThemeLabel* title_;
    ThemeLabel* count_;
};

class RemapGroupList : public QWidget {
public:
    static constexpr int width = 250;

    RemapGroupList(const RemapServices& services, std::optional<RemapSection> section, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    ActionButton* addButton() const { return add_; }
    const std::vector<RemapGroupRow*>& rows() const { return rows_; }
    // Asks before taking the application out of every rule limited to it.
    void confirmRemove(const std::string& bundleID);
    // The texts of that question.
    std::string removeTitle(const std::string& bundleID) const;
    std::string removeMessage(const std::string& bundleID) const;

    QSize sizeHint() const override;

private:
    void refresh();

    RemapServices s_;
    std::optional<RemapSection> section_;
    QLineEdit* search_;
    QAbstractButton* clear_;
    QVBoxLayout* rowsLayout_;
    ActionButton* add_;
    std::vector<RemapGroupRow*> rows_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
