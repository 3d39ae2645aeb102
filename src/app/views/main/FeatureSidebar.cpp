/*
 * Shows the features as a column of rows that is thrown away and built anew whenever something it
 * displays changes. The constructor subscribes rebuild() to the preferences, the model, the fold
 * choice and the theme; rebuild() then reads the current values, asks status() for each row's
 * short text and creates the widgets. Clicking a row only sets the model's feature, and the
 * highlight moves through the rebuild that follows. The stored fold choice is shared by all
 * sidebars through one watcher list, while narrow_ belongs to a single sidebar.
 */
#include "app/views/main/FeatureSidebar.h"

#include "app/AppModel.h"
#include "app/Prefs.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "platform/UserDefaults.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

std::string label(FeatureGroup group) {
    switch (group) {
    case FeatureGroup::keys: return L("キー");
    case FeatureGroup::called: return L("呼び出すもの");
    case FeatureGroup::behavior: return L("動かし方");
    }
    return {};
}

// The order here is the order of the rows. A feature listed in no group would never get a row,
// since rebuild() walks only these lists.
std::vector<Feature> features(FeatureGroup group) {
    switch (group) {
    case FeatureGroup::keys: return {Feature::swap, Feature::launcher, Feature::remap};
    case FeatureGroup::called: return {Feature::macro, Feature::palette, Feature::clipboard};
    case FeatureGroup::behavior: return {Feature::window, Feature::present};
    }
    return {};
}

namespace {

// One list for the whole process, created on first use. It carries the news of a flipped fold
// choice to sidebars that did not cause it.
ObserverList<>& foldWatchers() {
    static ObserverList<> list;
    return list;
}

// An icon, optionally with a text, drawn flat in the secondary colour; 0.45 when disabled.
class FlatButton : public QAbstractButton {
public:
    FlatButton(std::string icon, std::string text, QSize fixed, QWidget* parent)
        : QAbstractButton(parent), icon_(std::move(icon)), text_(std::move(text)), fixed_(fixed) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // A default QSize() is invalid and leaves the button to size itself from its icon and
        // text.
        if (fixed_.isValid()) setFixedSize(fixed_);
    }
    QSize sizeHint() const override {
        if (fixed_.isValid()) return fixed_;
        // A text 40 pixels wide gives 18 + (8 + 40) + 2 × 12 = 90 wide, and the height is 34.
        // Without a text both the gap and the insets drop out, leaving 18.
        const int textWidth = text_.empty() ? 0 : 8 + QFontMetrics(UIType::body()).horizontalAdvance(QString::fromStdString(text_));
        return {18 + textWidth + 2 * inset(), 18 + 16};
    }
    void setIcon(std::string icon) {
        icon_ = std::move(icon);
        update();
    }
    const std::string& iconName() const { return icon_; }
    int inset() const { return text_.empty() ? 0 : 12; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Disabled wins over pressed, and the opacity applies to icon and text alike.
        if (!isEnabled()) p.setOpacity(0.45);
        else if (isDown()) p.setOpacity(0.75);
        const QColor color = Theme::sub.now();
        if (text_.empty()) {
            MIcon::paint(p, QRectF(rect()), icon_, 18, false, 400, color);
            return;
        }
        const QRectF iconRect(inset(), (height() - 18) / 2.0, 18, 18);
        MIcon::paint(p, iconRect, icon_, 18, false, 400, color);
        p.setPen(color);
        p.setFont(UIType::body());
        p.drawText(QRectF(iconRect.right() + 8, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(text_));
    }

private:
    std::string icon_;
    std::string text_;
    QSize fixed_;
};

} // namespace

// --- the row -----------------------------------------------------------------------------------------

SidebarRow::SidebarRow(Feature feature, bool selected, bool folded, std::string status, QWidget* parent)
    : QAbstractButton(parent), feature_(feature), selected_(selected), folded_(folded), status_(std::move(status)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The spoken form joins name and status for screen readers. A folded row also offers it as its
    // tooltip, because only the icon is drawn there.
    const std::string said = FeatureSidebar::spoken(feature, status_);
    setAccessibleName(QString::fromStdString(said));
    setToolTip(folded ? QString::fromStdString(said) : QString());
    if (folded) setFixedSize(40, 36);
    else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SidebarRow::sizeHint() const {
    if (folded_) return {40, 36};
    QFont name = UIType::body();
    // Measured in the weight paintEvent() uses, since the selected name is drawn bolder and so may
    // be wider.
    if (selected_) name.setWeight(QFont::DemiBold);
    const int nameWidth = QFontMetrics(name).horizontalAdvance(QString::fromStdString(label(feature_)));
    const int statusWidth =
        QFontMetrics(UIType::monoDigits(UIType::note())).horizontalAdvance(QString::fromStdString(status_));
    const int h = std::max(18, QFontMetrics(name).height());
    // Eight rows, the headings and the settings button fit beside the pane at the window's
    // smallest height, above the notice strip.
    return {12 + 18 + 10 + nameWidth + 4 + statusWidth + 12, h + 12};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(shape, Theme::accentSoft.now());
    }
    const QColor fg = selected_ ? Theme::accent.now() : Theme::ink.now();
    const std::string glyph(varnok::icon(feature_));
    if (folded_) {
        MIcon::paint(p, QRectF(rect()), glyph, 18, selected_, 400, fg);
        return;
    }
    const QRectF iconRect(12, (height() - 18) / 2.0, 18, 18);
    MIcon::paint(p, iconRect, glyph, 18, selected_, 400, fg);
    QFont name = UIType::body();
    if (selected_) name.setWeight(QFont::DemiBold);
    p.setFont(name);
    p.setPen(fg);
    // Name and status share this rectangle, one aligned left and the other right. In a row 226
    // wide the icon ends at 30 and the text runs from 40 to 214, leaving 12 at the edge.
    const QRectF textRect(iconRect.right() + 10, 0, width() - iconRect.right() - 10 - 12, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(label(feature_)));
    p.setFont(UIType::monoDigits(UIType::note()));
    p.setPen(Theme::sub.now());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(status_));
}

// --- the sidebar -------------------------------------------------------------------------------------

FeatureSidebar::FeatureSidebar(Services services, bool narrow, QWidget* parent)
    : QWidget(parent), s_(std::move(services)), narrow_(narrow) {
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto again = [this] { rebuild(); };
    watches_.push_back(s_.prefs.disabledFeatures.observe(again));
    watches_.push_back(s_.model.feature.observe(again));
    watches_.push_back(s_.model.rules.observe(again));
    watches_.push_back(s_.model.entries.observe(again));
    watches_.push_back(s_.model.palettes.observe(again));
    // The editor publishes the macros on every keystroke: only a new count is worth a rebuild.
    watches_.push_back(s_.model.macros.observe([this, shown = s_.model.macros->size()]() mutable {
        if (s_.model.macros->size() == shown) return;
        shown = s_.model.macros->size();
        rebuild();
    }));
    watches_.push_back(s_.model.windowSettings.observe(again));
    watches_.push_back(s_.model.presentSettings.observe(again));
    if (s_.watchClipboard) watches_.push_back(s_.watchClipboard(again));
    watches_.push_back(foldWatchers().add(again));
    // A repaint would not be enough: the headings and divider lines hold colours copied into their
    // palettes when they were built.
    watches_.push_back(Theme::onChange(again));
    rebuild();
}

// No stored value counts as open.
bool FeatureSidebar::userCollapsed(const platform::UserDefaults& defaults) {
    return defaults.boolValue(collapsedKey).value_or(false);
}

// The choice is stored before the watchers run, because their rebuild() reads it back from the
// defaults.
void FeatureSidebar::toggleUserCollapsed(platform::UserDefaults& defaults) {
    defaults.set(collapsedKey, !userCollapsed(defaults));
    foldWatchers().notify();
}

// Being narrow folds the sidebar without touching the stored choice, so widening the window brings
// back what the user had.
bool FeatureSidebar::folded() const { return narrow_ || userCollapsed(s_.defaults); }

void FeatureSidebar::setNarrow(bool narrow) {
    // ContentView calls this on each change of width; only crossing the threshold is worth a
    // rebuild.
    if (narrow == narrow_) return;
    narrow_ = narrow;
    rebuild();
}

// Gives a count, the word for off, or an empty string for a feature that is on but has nothing to
// count. spoken() relies on these three forms.
std::string FeatureSidebar::status(Feature feature, const AppModel& model, const FeatureSwitch& switches,
                                   int clipboardCount) {
    const std::string off = L("オフ");
    switch (feature) {
    case Feature::swap: return std::to_string(model.rulesIn(RemapGroup::all(), RemapSection::swap).size());
    case Feature::launcher: return std::to_string(model.entries->size());
    case Feature::remap: return std::to_string(model.rulesIn(RemapGroup::all(), RemapSection::shortcut).size());
    case Feature::palette: return std::to_string(model.palettes->size());
    case Feature::macro: return std::to_string(model.macros->size());
    case Feature::window: {
        // Window control counts as on if one of its own settings is on or if an enabled rule is a
        // window key; a disabled rule does not count.
        const auto& rules = model.rules.get();
        const bool keys = std::any_of(rules.begin(), rules.end(),
                                      [](const RemapRule& r) { return r.enabled && r.isWindowKey(); });
        return (model.windowSettings->anyOn() || keys) ? std::string() : off;
    }
    case Feature::present: return model.presentOnCount() > 0 ? std::string() : off;
    // The count is shown only while the clipboard feature is switched on, so an empty history
    // reads 0 and not off.
    case Feature::clipboard: return switches.enabled(Feature::clipboard) ? std::to_string(clipboardCount) : off;
    }
    return {};
}

// Recognises off by comparing with the same localised text status() returns, so the two must keep
// using the same key. Other non-empty statuses are read as a number of items: "3" becomes the
// label followed by 3件.
std::string FeatureSidebar::spoken(Feature feature, const std::string& status) {
    const std::string l = label(feature);
    if (status.empty()) return l;
    if (status == L("オフ")) return L("%@、オフ", l);
    return L("%@、%@件", l, status);
}

std::vector<Feature> FeatureSidebar::shownFeatures() const {
    std::vector<Feature> out;
    for (SidebarRow* r : rows_) out.push_back(r->feature());
    return out;
}

std::vector<FeatureGroup> FeatureSidebar::shownGroups() const { return groups_; }

// Null when the feature is switched off. The pointer is good only until the next rebuild(), which
// replaces the rows.
SidebarRow* FeatureSidebar::row(Feature feature) const {
    for (SidebarRow* r : rows_)
        if (r->feature() == feature) return r;
    return nullptr;
}

void FeatureSidebar::rebuild() {
    // The clicked row may be the one being replaced: old widgets go once the event is over.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    // These pointers refer to widgets now waiting for deletion and must not outlive this step.
    rows_.clear();
    groups_.clear();

    const bool fold = folded();
    // An empty alignment lets an open row fill the width, so its whole stretch takes the click;
    // folded rows are fixed in size and centred.
    const Qt::Alignment along = fold ? Qt::AlignHCenter : Qt::Alignment();
    // Folded, 56 - 2 × 8 leaves exactly the 40 pixels of a folded row; open, 250 - 2 × 12 leaves
    // 226.
    const int margin = fold ? 8 : 12;
    layout_->setContentsMargins(margin, margin, margin, margin);
    setFixedWidth(fold ? foldedWidth : openWidth);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->setContentsMargins(0, 0, 0, 4);
    if (!fold) header->addStretch(1);
    auto* foldButton = new FlatButton(fold ? "left_panel_open" : "left_panel_close", {}, QSize(32, 28), this);
    // While the window is narrow the sidebar stays folded whatever the stored choice, so the
    // button is disabled and its tooltip explains why.
    foldButton->setEnabled(!narrow_);
    const bool user = userCollapsed(s_.defaults);
    foldButton->setToolTip(QString::fromStdString(narrow_ ? L("窓が狭いので、たたんでいます。窓を広げると開きます")
                                                  : user  ? L("機能の一覧を表示（⌃⌘S）")
                                                          : L("機能の一覧をたたむ（⌃⌘S）")));
    foldButton->setAccessibleName(QString::fromStdString(fold ? L("機能の一覧を表示") : L("機能の一覧をたたむ")));
    QObject::connect(foldButton, &QAbstractButton::clicked, this, [this] { toggleUserCollapsed(s_.defaults); });
    header->addWidget(foldButton, 0, fold ? Qt::AlignHCenter : Qt::AlignRight);
    layout_->addLayout(header);
    fold_ = foldButton;

    const auto& off = s_.prefs.disabledFeatures.get();
    // Read once per rebuild; without a provider the count is 0.
    const int clip = s_.clipboardCount ? s_.clipboardCount() : 0;
    for (FeatureGroup group : allFeatureGroups) {
        std::vector<Feature> shown;
        for (Feature f : features(group))
            if (!off.contains(f)) shown.push_back(f);
        // A group whose features are all switched off leaves no heading, divider or entry in
        // groups_.
        if (shown.empty()) continue;
        groups_.push_back(group);
        if (fold) {
            // Folded, a short line stands in for the heading. The keys group is first in the order
            // and needs none above it.
            if (group != FeatureGroup::keys) {
                layout_->addSpacing(4);
                auto* line = new QWidget(this);
                line->setFixedSize(24, 1);
                line->setAutoFillBackground(true);
                QPalette pal = line->palette();
                pal.setColor(QPalette::Window, Theme::line.now());
                line->setPalette(pal);
                layout_->addWidget(line, 0, Qt::AlignHCenter);
                layout_->addSpacing(4);
            }
        } else {
            if (group != FeatureGroup::keys) layout_->addSpacing(10);
            auto* heading = new QLabel(QString::fromStdString(label(group)), this);
            heading->setFont(UIType::note());
            QPalette pal = heading->palette();
            pal.setColor(QPalette::WindowText, Theme::sub.now());
            heading->setPalette(pal);
            heading->setContentsMargins(12, 0, 0, 0);
            layout_->addWidget(heading);
        }
        for (Feature f : shown) {
            auto* r = new SidebarRow(f, s_.model.feature.get() == f, fold, status(f, s_.model, s_.switches, clip), this);
            QObject::connect(r, &QAbstractButton::clicked, this, [this, f] { s_.model.feature.set(f); });
            layout_->addWidget(r, 0, along);
            rows_.push_back(r);
        }
    }
    // Takes up the spare height and so holds the settings button at the bottom.
    layout_->addStretch(1);

    auto* settings = new FlatButton("settings", fold ? std::string() : L("設定…"), QSize(), this);
    settings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    settings->setToolTip(QString::fromStdString(fold ? L("設定…") : L("外観・使う機能・一時停止・許可などの設定")));
    settings->setAccessibleName(QString::fromStdString(L("設定")));
    QObject::connect(settings, &QAbstractButton::clicked, this, [this] {
        if (s_.showSettings) s_.showSettings();
    });
    layout_->addWidget(settings);
    settings_ = settings;
    update();
}

void FeatureSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::surface.now());
}

} // namespace varnok
