#pragma once
// The right side of the picker: the whole text (selectable) or the picture fitted to the width,
// then the line of the application and the date. Blank when there is no entry; a picture whose
// file does not load shows only the line.

#include "clipboard/ClipItem.h"

#include <QWidget>

#include <filesystem>
#include <optional>

class QLabel;
class QScrollArea;

namespace varnok {

class ThemeLabel;

class ClipboardPreview : public QWidget {
public:
    // What the panel leaves beside the list.
    static constexpr int previewWidth = 720 - 340 - 1;

    explicit ClipboardPreview(QWidget* parent = nullptr);
    void setItem(const std::optional<ClipItem>& item, const std::optional<std::filesystem::path>& image);
    const std::optional<ClipItem>& item() const { return item_; }
    // The metadata line: the application, when known, and the long date, joined by "・".
    static std::string metadata(const ClipItem& item);
    std::string metadataText() const;
    std::string shownText() const;
    bool showsPicture() const;

private:
    std::optional<ClipItem> item_;
    QScrollArea* scroll_;
    QLabel* text_;
    QLabel* picture_;
    QWidget* line_;
    ThemeLabel* meta_;
};

} // namespace varnok
