#pragma once
// Application icons: each path's picture is made once and kept for the life of the process, so a
// path keeps the picture it got first and rebuilding rows never asks the file manager twice.

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace varnok {

namespace platform {
class FileInfo;
struct Platform;
} // namespace platform

namespace AppIcons {
inline constexpr int side = 64;
// The file manager's icon of path; without a file manager, the generic application icon.
QPixmap icon(const platform::FileInfo* files, const std::filesystem::path& path);
// Forgets every picture (tests).
void resetForTesting();
} // namespace AppIcons

// An application's icon in a square of size points.
class AppIconView : public QWidget {
public:
    AppIconView(const platform::FileInfo* files, std::filesystem::path path, double size, QWidget* parent = nullptr);
    void setPath(std::filesystem::path path);
    const std::filesystem::path& path() const { return path_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    QSize sizeHint() const override { return {int(size_), int(size_)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const platform::FileInfo* files_;
    std::filesystem::path path_;
    double size_;
    double opacity_ = 1;
};

// A row of an application list: the application's icon and name (its bundle identifier where none is
// installed) and a remove button. The row's accessible name is the text it shows.
QWidget* appListRow(const platform::Platform& platform, const std::string& bundleID, std::function<void()> remove,
                    QWidget* parent);

} // namespace varnok
