#pragma once
// A text field of several lines that grows with its text between a least and a greatest number of
// lines, then scrolls; Tab moves on instead of typing a tab.

#include <QPlainTextEdit>

namespace varnok {

class GrowingText : public QPlainTextEdit {
public:
    GrowingText(int minLines, int maxLines, QWidget* parent = nullptr);

    // The lines the text takes at the field's width.
    int lines() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void grow();

    int minLines_, maxLines_;
};

} // namespace varnok
