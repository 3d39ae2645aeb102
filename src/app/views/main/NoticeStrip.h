#pragma once
// The line at the bottom of the main window: the model's notice, else the last load error, else an
// empty line of the same height. A notice wins over a load error; nothing removes it by time.

#include "app/AppCells.h"
#include "base/Subscription.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace varnok {

class MIcon;

class NoticeStrip : public QWidget {
public:
    explicit NoticeStrip(AppCells model, QWidget* parent = nullptr);

    enum class Shows { nothing, notice, loadError };
    Shows shows() const { return shows_; }
    std::string text() const;
    bool selectable() const;
    const MIcon& icon() const { return *icon_; }
    // The one colour of icon and text.
    QColor color() const;

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppCells model_;
    MIcon* icon_;
    QLabel* text_;
    Shows shows_ = Shows::nothing;
    bool failed_ = false;
    std::vector<Subscription> watches_;
};

} // namespace varnok
