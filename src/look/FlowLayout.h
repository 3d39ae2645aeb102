#pragma once
// A layout that wraps its children into rows, left to right and top to bottom, each child at its
// own size: a child wider than the space still gets a row of its own and is never shrunk.

#include <QLayout>
#include <QSizeF>

#include <limits>
#include <vector>

namespace varnok {

class FlowLayout : public QLayout {
public:
    struct Row {
        std::vector<int> items;   // indices of the children, in order
        double width = 0;         // including the spacing between its items
        double height = 0;        // the tallest child
        bool operator==(const Row&) const = default;
    };

    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    // The row breaking both measuring and placing use.
    static std::vector<Row> rows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);
    // (widest row, summed heights with the spacing between rows); 0 × 0 without children.
    static QSizeF measure(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);

    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 2);
    ~FlowLayout() override;

    double flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> sizes() const;

    std::vector<QLayoutItem*> items_;
    double spacing_;
};

} // namespace varnok
