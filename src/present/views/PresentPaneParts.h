#pragma once
// The small pieces the presentation page's sections are built of.

#include "base/Subscription.h"
#include "look/DiscardLater.h"
#include "look/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace varnok::present_parts {

// A filled area of one theme colour with rounded corners (none for a radius of 0).
class Panel final : public QWidget {
public:
    Panel(ColorPair color, double radius, QWidget* parent = nullptr) : QWidget(parent), color_(color), radius_(radius) {
        themed_ = Theme::onChange([this] { update(); });
    }
    void setColor(ColorPair color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, color_.now());
    }

private:
    ColorPair color_;
    double radius_;
    Subscription themed_;
};

// A part made again whole when what it shows changes in shape: its signature names what it shows,
// and a refresh with another signature replaces the part (the old one leaves the tree at once and is
// deleted after the event, so a control that caused the change may finish its click).
class Rebuilt final : public QWidget {
public:
    Rebuilt(std::function<std::string()> signature, std::function<QWidget*()> make, QWidget* parent = nullptr)
        : QWidget(parent), signature_(std::move(signature)), make_(std::move(make)) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        refresh();
    }
    QWidget* inner() const { return inner_; }
    void refresh() {
        std::string now = signature_();
        if (inner_ && now == shown_) return;
        shown_ = std::move(now);
        if (inner_) {
            layout()->removeWidget(inner_);
            discardLater(inner_, this);
        }
        inner_ = make_();
        inner_->setParent(this);
        layout()->addWidget(inner_);
        inner_->show();
    }

private:
    std::function<std::string()> signature_;
    std::function<QWidget*()> make_;
    std::string shown_;
    QWidget* inner_ = nullptr;
};

// A section's options: while dimmed they are inert and drawn at half strength. The dimming is a veil
// of the section's ground at half strength laid over them, which looks exactly as the options drawn
// at opacity 0.5 on that ground, and draws the same in a snapshot as on the screen.
class DimmedBody final : public QWidget {
public:
    explicit DimmedBody(ColorPair ground, QWidget* parent = nullptr) : QWidget(parent), veil_(new Veil(ground, this)) {
        veil_->hide();
    }
    void setDimmed(bool dimmed) {
        setEnabled(!dimmed);
        veil_->setVisible(dimmed);
        veil_->raise();
    }
    // The strength the options are drawn at.
    double opacity() const { return veil_->isVisibleTo(this) ? 0.5 : 1.0; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        veil_->setGeometry(rect());
    }

private:
    class Veil final : public QWidget {
    public:
        Veil(ColorPair ground, QWidget* parent) : QWidget(parent), ground_(ground) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            themed_ = Theme::onChange([this] { update(); });
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            QColor c = ground_.now();
            c.setAlphaF(c.alphaF() * 0.5f);
            p.fillRect(rect(), c);
        }

    private:
        ColorPair ground_;
        Subscription themed_;
    };
    Veil* veil_;
};

} // namespace varnok::present_parts
