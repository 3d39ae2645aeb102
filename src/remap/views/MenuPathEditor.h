#pragma once
// A menu item of another application as its path of titles, menu-bar title first: picked from the
// menus of a running application, or typed with "/" between the titles.

#include "base/Subscription.h"
#include "look/Binding.h"
#include "look/MenuPathField.h"
#include "remap/views/RemapServices.h"
#include "window/MenuSelect.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;

namespace varnok {

class ActionButton;
class MenuPathPlate;
class ThemeLabel;

class MenuPathEditor : public MenuPathField {
public:
    MenuPathEditor(const RemapServices& services, Binding<std::vector<std::string>> path, std::vector<std::string> apps,
                   QWidget* parent = nullptr);

    // "「A」の「B」"; "まだ選択していません" for no path.
    static std::string display(const std::vector<std::string>& path);
    // The titles between the slashes, trimmed, empty ones dropped; none with fewer than two.
    static std::optional<std::vector<std::string>> parseTyped(const std::string& typed);

    // The applications offered as sources: (bundle identifier, name), the rule's applications first.
    std::vector<std::pair<std::string, std::string>> running() const;
    const std::string& source() const { return source_; }
    // Reads the source's menus afresh.
    void setSource(const std::string& bundleID);
    void load();
    const std::vector<MenuSelect::Node>& tree() const { return tree_; }
    bool loading() const { return loading_; }
    // The pull-down's entries: the tree, or one line saying it is being read or could not be.
    void fillMenu(QMenu& menu);
    ActionButton* menuButton() const { return menuButton_; }
    void applyTyped();
    void setTyped(const std::string& text);
    std::string typed() const;
    bool showsHint() const;
    std::string displayText() const;
    QComboBox* sourcePicker() const { return picker_; }
    ActionButton* applyButton() const { return apply_; }
    // The bound path shown again; the typing field is rewritten only when the path differs from
    // the one shown, so a refresh for another reason keeps what the user is typing.
    void refresh() override;
    void standOnSurface() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What each appearance does: the sources offered afresh, the path shown, the menus read.
    void appear();
    void showPath(bool always);
    void addNode(QMenu& menu, const MenuSelect::Node& node, const std::vector<std::string>& prefix);

    RemapServices s_;
    Binding<std::vector<std::string>> path_;
    std::vector<std::string> apps_;
    std::optional<std::vector<std::string>> shown_;
    std::string source_;
    std::vector<MenuSelect::Node> tree_;
    bool loading_ = false;
    bool shownBefore_ = false;
    ActionButton* menuButton_;
    MenuPathPlate* display_;
    QComboBox* picker_;
    ThemeLabel* hint_;
    QLineEdit* typed_;
    ActionButton* apply_;
};

} // namespace varnok
