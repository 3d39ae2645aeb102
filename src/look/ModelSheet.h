#pragma once
// A window-modal sheet that follows a model cell holding an editing request: it opens when the cell
// fills, closes when the cell empties, and empties the cell when the user closes it.

#include "base/Published.h"
#include "base/Subscription.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace varnok {

template <class T>
class ModelSheet {
public:
    // Makes the sheet for a request, as a child of the owner's window.
    using Make = std::function<QDialog*(const T& request, QWidget* window)>;

    ModelSheet(QWidget& owner, Published<std::optional<T>>& cell, Make make)
        : owner_(owner), cell_(cell), make_(std::move(make)) {
        watch_ = cell_.observe([this] { refresh(); });
        // The cell may already hold a request (a menu command opened the window for it); the owner
        // has its window only once it is placed, a turn later.
        QTimer::singleShot(0, &owner_, [this] { refresh(); });
    }
    ModelSheet(const ModelSheet&) = delete;
    ModelSheet& operator=(const ModelSheet&) = delete;
    ~ModelSheet() {
        watch_.reset();
        if (sheet_) delete sheet_.data();
    }

    QDialog* sheet() const { return sheet_; }

private:
    void refresh() {
        const std::optional<T>& request = cell_.get();
        if (request && !sheet_) {
            QDialog* sheet = make_ ? make_(*request, owner_.window()) : nullptr;
            // Nobody makes such sheets here (the feature that does is not installed).
            if (!sheet) {
                cell_.set(std::nullopt);
                return;
            }
            sheet->setAttribute(Qt::WA_DeleteOnClose, true);
            QObject::connect(sheet, &QDialog::finished, &owner_, [this] {
                if (cell_.get()) cell_.set(std::nullopt);
            });
            sheet_ = sheet;
            sheet->open();
        } else if (!request && sheet_) {
            QDialog* sheet = sheet_;
            sheet_ = nullptr;
            if (sheet->isVisible()) sheet->done(QDialog::Rejected);
        }
    }

    QWidget& owner_;
    Published<std::optional<T>>& cell_;
    Make make_;
    QPointer<QDialog> sheet_;
    Subscription watch_;
};

} // namespace varnok
