/*
 * Edits a menu path, the titles from the menu bar down to one item, by picking from a running
 * application's menus or by typing. The chosen source's tree is read asynchronously into tree_,
 * and the popup is built from what tree_ holds when the button is pressed. Picking and typing both
 * write through path_ and then call showPath, which brings the label and the text field in line
 * with it. A later showing of the widget refreshes the source list and reads the tree again.
 */
#include "remap/views/MenuPathEditor.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "look/ActionButton.h"
#include "look/FocusRing.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// The form the text field shows: File and Open give "File / Open", which parseTyped can split
// again because it trims the spaces around the slash.
std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& t : path) out += (out.empty() ? "" : " / ") + t;
    return out;
}

} // namespace

// A label on a rounded plate. The base class draws the text, so the plate has to be painted before
// it.
class MenuPathPlate : public ThemeLabel {
public:
    using ThemeLabel::ThemeLabel;
    ColorPair fill = Theme::surface;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(plate, fill.now());
        // Qt allows one active painter on a widget at a time, so this one ends before the base
        // class starts its own.
        p.end();
        ThemeLabel::paintEvent(event);
    }
};

MenuPathEditor::MenuPathEditor(const RemapServices& s, Binding<std::vector<std::string>> path,
                               std::vector<std::string> apps, QWidget* parent)
    : MenuPathField(parent), s_(s), path_(std::move(path)), apps_(std::move(apps)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    display_ = new MenuPathPlate("", UIType::body(), Theme::ink, this);
    display_->setContentsMargins(12, 8, 12, 8);
    display_->setWordWrap(true);
    col->addWidget(display_);

    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(8);
    picker_ = new QComboBox(this);
    picker_->setFont(UIType::body());
    picker_->setAccessibleName(QString::fromStdString(L("メニューを読むアプリ")));
    // activated is sent for the user's choice only, not for setCurrentIndex, so refilling the box
    // in appear does not count as choosing a source.
    connect(picker_, &QComboBox::activated, this,
            [this](int i) { setSource(picker_->itemData(i).toString().toStdString()); });
    sourceRow->addWidget(picker_);
    menuButton_ = new ActionButton(L("メニューから選択…"), ActionKind::sub, {}, this);
    menuButton_->setAction([this] {
        QMenu menu(this);
        // Filled anew at each press and before exec, which blocks until the menu closes. A tree
        // that arrives while the menu is open shows at the next opening.
        fillMenu(menu);
        menu.exec(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    sourceRow->addWidget(menuButton_);
    auto* reload = new ActionButton("refresh", "", ActionKind::ghost, [this] { load(); }, this);
    reload->setToolTip(QString::fromStdString(L("メニューを読み込み直す")));
    reload->setAccessibleName(QString::fromStdString(L("メニューを再読み込み")));
    sourceRow->addWidget(reload);
    sourceRow->addStretch(1);
    col->addLayout(sourceRow);

    hint_ = new ThemeLabel(L("割り当てのアプリを開いておくと、そのアプリのメニューから選択できます。"), UIType::note(),
                           Theme::sub, this);
    hint_->setWordWrap(true);
    col->addWidget(hint_);

    auto* typedRow = new QHBoxLayout;
    typedRow->setSpacing(8);
    typed_ = new QLineEdit(this);
    typed_->setFont(UIType::body());
    typed_->setPlaceholderText(QString::fromStdString(L("手で入力するとき: トリム / ブレード")));
    typed_->setAccessibleName(QString::fromStdString(L("メニューの道すじ（上の段から / で区切る）")));
    {
        QPalette pal = typed_->palette();
        QColor ph = Theme::ink.now();
        ph.setAlphaF(0.3);
        pal.setColor(QPalette::PlaceholderText, ph);
        typed_->setPalette(pal);
    }
    connect(typed_, &QLineEdit::returnPressed, this, [this] { applyTyped(); });
    // apply_ is created only further down, so the text must not change before then.
    connect(typed_, &QLineEdit::textChanged, this,
            [this] { apply_->setEnabled(!trimSpaces(typed_->text().toStdString()).empty()); });
    typedRow->addWidget(typed_, 1);
    apply_ = new ActionButton(L("適用"), ActionKind::small, [this] { applyTyped(); }, this);
    typedRow->addWidget(apply_);
    col->addLayout(typedRow);
    inputFocusRing(typed_);

    auto* note = new ThemeLabel(L("前にあるアプリのメニューを、アクセシビリティでたどって選びます。押すたびにメニューを読み直すので、中身の変わるメニュー（Chrome のプロファイルなど）でも動きます。名前の「...」と「…」、大文字と小文字は区別しません。"),
                                UIType::note(), Theme::sub, this);
    note->setWordWrap(true);
    col->addWidget(note);

    appear();
    // Needed although textChanged does the same: with no path yet the field stays empty, the
    // signal is not sent, and the button would keep its initial state.
    apply_->setEnabled(!trimSpaces(typed_->text().toStdString()).empty());
}

void MenuPathEditor::appear() {
    // The running applications as they are now; a source chosen before stays, even one that quit.
    const auto offered = running();
    {
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        if (offered.empty()) picker_->addItem(QString::fromStdString(L("開いているアプリがありません")), QString());
        for (const auto& [id, name] : offered) picker_->addItem(QString::fromStdString(name), QString::fromStdString(id));
        if (source_.empty() && !offered.empty()) source_ = offered.front().first;
        // An application that has quit is not in the box: findData gives -1 and nothing is
        // selected, while source_ keeps its value and is still the one loaded. With nothing
        // running, index 0 is the placeholder line.
        picker_->setCurrentIndex(offered.empty() ? 0 : picker_->findData(QString::fromStdString(source_)));
    }
    menuButton_->setEnabled(!source_.empty());
    hint_->setVisible(showsHint());
    showPath(true);
    load();
}

void MenuPathEditor::showEvent(QShowEvent* event) {
    MenuPathField::showEvent(event);
    // The first showing is the one the constructor prepared; a window shown again by the system is
    // no new appearance.
    if (!event->spontaneous() && shownBefore_) appear();
    if (!event->spontaneous()) shownBefore_ = true;
}

// File and Open give 「File」の「Open」, with the joining word taken from L.
std::string MenuPathEditor::display(const std::vector<std::string>& path) {
    if (path.empty()) return L("まだ選択していません");
    std::string out;
    for (const std::string& t : path) out += (out.empty() ? "" : L("の")) + "「" + t + "」";
    return out;
}

// Empty parts are dropped, so " A // B /" gives A and B. A single title gives none, since a path
// needs a menu and at least one entry in it.
std::optional<std::vector<std::string>> MenuPathEditor::parseTyped(const std::string& typed) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = typed.find('/', from);
        std::string part = trimSpaces(typed.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (!part.empty()) parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        // After a trailing slash, from equals the text's length; find and substr both accept that,
        // and the last part comes out empty.
        from = slash + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    return parts;
}

// Gives identifier and name pairs, the assigned applications first in their own order and then the
// other running ones. Without a workspace the list is empty, and appear shows its placeholder.
std::vector<std::pair<std::string, std::string>> MenuPathEditor::running() const {
    std::vector<platform::RunningApp> kept;
    if (s_.platform.workspace)
        for (const auto& app : s_.platform.workspace->runningApplications())
            if (app.regular && !app.bundleID.empty() && app.bundleID != s_.platform.workspace->ownBundleID)
                kept.push_back(app);
    std::vector<std::pair<std::string, std::string>> out;
    auto listed = [&out](const std::string& id) {
        return std::any_of(out.begin(), out.end(), [&id](const auto& p) { return p.first == id; });
    };
    auto add = [&out](const platform::RunningApp& app) {
        out.emplace_back(app.bundleID, app.name.empty() ? app.bundleID : app.name);
    };
    // With B assigned and A, B and C running, the result is B, A, C. Each assigned entry adds one
    // running application at most, and listed keeps an application from being added again.
    for (const std::string& id : apps_)
        for (const auto& app : kept)
            if (platform::sameApp(app.bundleID, id) && !listed(id)) {
                add(app);
                break;
            }
    for (const auto& app : kept)
        if (!listed(app.bundleID)) add(app);
    return out;
}

// The placeholder entry carries an empty identifier, which disables the menu button and makes load
// clear the tree.
void MenuPathEditor::setSource(const std::string& bundleID) {
    source_ = bundleID;
    menuButton_->setEnabled(!source_.empty());
    load();
}

void MenuPathEditor::load() {
    if (source_.empty()) {
        tree_.clear();
        return;
    }
    if (!s_.menus) {
        tree_.clear();
        loading_ = false;
        return;
    }
    loading_ = true;
    // Reads finish in the order they were asked; the last one's tree stays.
    QPointer<MenuPathEditor> self(this);
    // The answer may come after the editor is gone. The QPointer is null by then, and the result
    // is dropped instead of being written into a destroyed object.
    s_.menus->treeAsync(source_, [self](std::vector<MenuSelect::Node> nodes) {
        if (!self) return;
        self->tree_ = std::move(nodes);
        self->loading_ = false;
    });
}

void MenuPathEditor::fillMenu(QMenu& menu) {
    // An empty tree means either that a read is still under way or that it brought nothing;
    // loading_ decides which of the two the disabled line says.
    if (tree_.empty()) {
        QAction* line = menu.addAction(QString::fromStdString(loading_ ? L("読み込み中…") : L("メニューを読めませんでした")));
        line->setEnabled(false);
        return;
    }
    for (const MenuSelect::Node& node : tree_) addNode(menu, node, {});
}

// Adds one node and, by recursion, all below it. Each call extends its own copy of prefix, so
// siblings do not see each other's titles: Open under File gets the path File, Open.
void MenuPathEditor::addNode(QMenu& menu, const MenuSelect::Node& node, const std::vector<std::string>& prefix) {
    std::vector<std::string> path = prefix;
    path.push_back(node.title);
    // Another application's title as it reads: an "&" is no mnemonic here.
    const QString title = QString::fromStdString(node.title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (!node.children.empty()) {
        QMenu* sub = menu.addMenu(title);
        for (const MenuSelect::Node& child : node.children) addNode(*sub, child, path);
        return;
    }
    // An item the application shows disabled can be chosen all the same; a menu-bar title without
    // items cannot, so a path always names at least two titles.
    QAction* item = menu.addAction(title);
    item->setEnabled(!prefix.empty());
    // path is captured by value, because the action is triggered long after this call has
    // returned.
    connect(item, &QAction::triggered, this, [this, path] {
        path_.set(path);
        showPath(true);
    });
}

// True when at least one assigned application is not running. With none assigned there is nothing
// to open, any_of over an empty list is false, and the hint stays hidden.
bool MenuPathEditor::showsHint() const {
    const auto offered = running();
    return std::any_of(apps_.begin(), apps_.end(), [&offered](const std::string& id) {
        return std::none_of(offered.begin(), offered.end(), [&id](const auto& p) { return p.first == id; });
    });
}

void MenuPathEditor::applyTyped() {
    // Text with fewer than two titles changes nothing and stays in the field. Accepted text is
    // rewritten in the joined form, so "File/Open" turns into "File / Open".
    if (auto parts = parseTyped(typed_->text().toStdString())) {
        path_.set(*parts);
        showPath(true);
    }
}

void MenuPathEditor::setTyped(const std::string& text) { typed_->setText(QString::fromStdString(text)); }
std::string MenuPathEditor::typed() const { return typed_->text().toStdString(); }
std::string MenuPathEditor::displayText() const { return display_->text(); }

// Not forced, so text half typed into the field survives as long as the bound path is still the
// one shown.
void MenuPathEditor::refresh() { showPath(false); }

void MenuPathEditor::standOnSurface() {
    // The plate's default fill is Theme::surface and would not stand out on a background of that
    // colour.
    display_->fill = Theme::ground;
    // fill is a plain field, so changing it does not cause a repaint by itself.
    display_->update();
    menuButton_->setKind(ActionKind::raised);
    apply_->setKind(ActionKind::raisedSmall);
}

// Forced calls also overwrite the typed text when the path is unchanged, which the appearance of
// the widget and a new choice both want.
void MenuPathEditor::showPath(bool always) {
    auto path = path_.get();
    if (!always && shown_ == path) return;
    display_->setText(display(path));
    display_->setColor(path.empty() ? Theme::sub : Theme::ink);
    typed_->setText(QString::fromStdString(joined(path)));
    // Moved last, because the lines above still read path; shown_ is what the next unforced call
    // compares against.
    shown_ = std::move(path);
}

} // namespace varnok
