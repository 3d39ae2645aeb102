#pragma once
// The window of the self-test's helper process: a titled, resizable window on top, without close or
// minimise buttons where the window manager allows and without a task-bar entry, that counts the
// left presses reaching this process and keeps the count in a file (decimal text, replaced
// atomically; a failed write is ignored).

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

class QWidget;

namespace varnok {

class TestWindow final : public QObject {
public:
    // The content's frame with the origin at the bottom left of the primary screen.
    static constexpr int x = 60, y = 220, width = 520, height = 340;

    // Needs the application object. Writes 0 at once.
    explicit TestWindow(std::filesystem::path countFile);
    ~TestWindow() override;

    QWidget* window() const { return window_.get(); }
    int count() const { return count_; }

    // The helper process: the window, the count and the watch on the parent, until the parent goes.
    static int run(const std::string& countFile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write() const;

    std::filesystem::path file_;
    std::unique_ptr<QWidget> window_;
    int count_ = 0;
};

} // namespace varnok
