#pragma once
// The keyboard-focus ring of the program's text fields: an accent outline just outside the field
// while it has keyboard focus. It lies over the field's surroundings and never takes a click.

#include <QWidget>

namespace varnok {

class FocusRing : public QWidget {
public:
    static constexpr double outset = 3;
    static constexpr double width = 2;

    // The ring of a field; it lives in the field's parent and follows the field's geometry.
    explicit FocusRing(QWidget* field);

    QWidget* field() const { return field_; }
    bool shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* field_;
    bool shown_ = false;
};

// Gives a field its ring; returns the ring (owned by the field's parent).
FocusRing* inputFocusRing(QWidget* field);

} // namespace varnok
