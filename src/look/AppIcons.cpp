/*
 * Turns an application's path into a picture and shows it in icon views and list rows.
 * AppIcons::icon asks the file information what kind of icon a path has, draws or loads the
 * picture to match, and keeps it in one map for the process. AppIconView goes through that
 * function on each paint, so only the first paint of a path costs the work. The map has no lock
 * and QPixmap belongs to the GUI thread, so calls must come from there.
 */
#include "look/AppIcons.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/AppDirectory.h"
#include "platform/FileInfo.h"
#include "platform/Platform.h"

#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QIcon>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <map>

namespace varnok {

namespace {

std::map<std::filesystem::path, QPixmap>& cache() {
    static std::map<std::filesystem::path, QPixmap> pictures;
    return pictures;
}

// Draws in points on a pixmap with twice as many pixels: 64 points a side become 128 pixels. The
// ratio is set before the painter opens, so face can work in points too; it gets the tile's
// square, 58 a side after the inset of 3, and draws over the fill.
QPixmap tile(const QColor& fill, const std::function<void(QPainter&, const QRectF&)>& face) {
    const qreal scale = 2;
    QPixmap pm(int(AppIcons::side * scale), int(AppIcons::side * scale));
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(3, 3, AppIcons::side - 6, AppIcons::side - 6);
    QPainterPath path;
    path.addRoundedRect(r, 14, 14);
    p.fillPath(path, fill);
    face(p, r);
    return pm;
}

QPixmap generic() {
    return tile(hexColor(0x8D97A3), [](QPainter& p, const QRectF& r) {
        MIcon::paint(p, r, "apps", 34, true, 400, Qt::white);
    });
}

QPixmap letter(const platform::FileIcon& icon) {
    return tile(hexColor(icon.tint), [&icon](QPainter& p, const QRectF& r) {
        p.setPen(Qt::white);
        p.setFont(UIType::font(30, QFont::Bold));
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(icon.letter));
    });
}

QPixmap desktop(const std::filesystem::path& path) {
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(QString::fromStdString(path.string())));
    QPixmap pm = icon.pixmap(QSize(AppIcons::side, AppIcons::side), 2.0);
    // A file whose icon yields no picture still gets a tile, never a null pixmap.
    return pm.isNull() ? generic() : pm;
}

// A desktop entry's Icon: a picture's absolute path, else a name in the icon theme (Qt falls back to
// hicolor, where applications install theirs).
QPixmap themed(const std::string& name) {
    const QString icon = QString::fromStdString(name);
    const QIcon found = QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
    // There are two checks because a name unknown to the theme gives a null icon, while a picture
    // that cannot be loaded may only show up as a null pixmap.
    QPixmap pm = found.isNull() ? QPixmap() : found.pixmap(QSize(AppIcons::side, AppIcons::side), 2.0);
    return pm.isNull() ? generic() : pm;
}

} // namespace

QPixmap AppIcons::icon(const platform::FileInfo* files, const std::filesystem::path& path) {
    auto& pictures = cache();
    if (auto it = pictures.find(path); it != pictures.end()) return it->second;
    // Without file information, the kind a default FileIcon carries decides the picture.
    const platform::FileIcon described = files ? files->icon(path) : platform::FileIcon{};
    QPixmap pm;
    switch (described.kind) {
    case platform::FileIcon::Kind::letter: pm = letter(described); break;
    case platform::FileIcon::Kind::desktop: pm = desktop(described.path); break;
    case platform::FileIcon::Kind::themed: pm = themed(described.name); break;
    case platform::FileIcon::Kind::genericApplication: pm = generic(); break;
    }
    // A generic picture used as a fallback is stored like any other, so the path is not tried
    // again.
    pictures.emplace(path, pm);
    return pm;
}

void AppIcons::resetForTesting() { cache().clear(); }

// files is kept but not owned, so it must outlive the view; it may be null. Mouse events pass
// through to whatever lies beneath, so the icon does not block clicks on its row.
AppIconView::AppIconView(const platform::FileInfo* files, std::filesystem::path path, double size, QWidget* parent)
    : QWidget(parent), files_(files), path_(std::move(path)), size_(size) {
    setFixedSize(int(size), int(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

// Only the path changes here; the picture is fetched at the next paint.
void AppIconView::setPath(std::filesystem::path path) {
    if (path == path_) return;
    path_ = std::move(path);
    update();
}

void AppIconView::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The cached picture is 64 points a side and is usually shrunk, for instance to the 18 of a
    // list row, which looks rough without smoothing.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity_);
    p.drawPixmap(QRect(0, 0, int(size_), int(size_)), AppIcons::icon(files_, path_));
}

// The text falls back in steps: the display name, then the last part of the path when there is no
// file information ("/Applications/Foo.app" gives "Foo.app"), then the bundle identifier, without
// an icon, when no path is found. The row does not take itself away: the button only runs remove,
// and the caller has to update its list.
QWidget* appListRow(const platform::Platform& p, const std::string& bundleID, std::function<void()> remove,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const auto path = p.apps ? p.apps->applicationPath(bundleID) : std::nullopt;
    std::string text = bundleID;
    if (path) {
        line->addWidget(new AppIconView(p.fileInfo, *path, 18, row));
        text = p.fileInfo ? p.fileInfo->displayName(*path) : path->filename().string();
    }
    line->addWidget(new ThemeLabel(text, UIType::body(), Theme::ink, row), 1);
    auto* button = new ActionButton("delete", "", ActionKind::ghost, std::move(remove), row);
    button->setToolTip(QString::fromStdString(L("この行を削除")));
    button->setAccessibleName(QString::fromStdString(L("削除")));
    line->addWidget(button);
    row->setAccessibleName(QString::fromStdString(text));
    return row;
}

} // namespace varnok
