#pragma once
// The click step's picture: scaled into 160 by 60 on the ground colour, or a line saying there is
// none or that it cannot be read. The path comes from the file, another Mac or a draft, so only a
// regular file of at most maxBytes is read, decoded through Images with its own size limit, and
// each path is read once per modification time: a FIFO, a device or a huge file never blocks.

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace varnok {

namespace platform { class Images; }
class ThemeLabel;

class StepPreview : public QWidget {
public:
    static constexpr std::uintmax_t maxBytes = 20 * 1024 * 1024;

    StepPreview(const platform::Images* images, QWidget* parent = nullptr);

    // stored: the step's path as written; file: it expanded.
    void showPath(const std::string& stored, const std::string& file);

    // What shows: the picture, or the text.
    bool showsPicture() const;
    std::string text() const;

    // The picture at file, or none when it may not or cannot be read.
    static std::optional<QImage> read(const platform::Images* images, const std::string& file);
    // Files read so far (tests).
    static int reads();

private:
    const platform::Images* images_;
    QLabel* picture_;
    ThemeLabel* text_;
    std::string shown_ = "\x01";
};

} // namespace varnok
