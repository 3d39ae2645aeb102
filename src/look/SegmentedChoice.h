#pragma once
// A short list of values as one row of option faces; a click writes the value into the binding.

#include "look/Binding.h"
#include "look/OptionFace.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QHBoxLayout;

namespace varnok {

class SegmentedChoiceBase : public QWidget {
public:
    const std::vector<OptionFace*>& faces() const { return faces_; }
    // Reads the binding again (after the value changed elsewhere).
    virtual void refresh() = 0;
    // Faces that do not fit the width given go on to a next row, each kept whole: for a choice
    // of many values in a column that may be narrower than the one row.
    void wrapRows();
    bool wraps() const { return flow_ != nullptr; }

protected:
    explicit SegmentedChoiceBase(QWidget* parent);
    void addFace(const std::string& title, std::function<void()> action);

    std::vector<OptionFace*> faces_;
    QHBoxLayout* row_;
    class FlowLayout* flow_ = nullptr;
};

template <class T>
class SegmentedChoice : public SegmentedChoiceBase {
public:
    SegmentedChoice(std::vector<std::pair<T, std::string>> options, Binding<T> selection, QWidget* parent = nullptr)
        : SegmentedChoiceBase(parent), options_(std::move(options)), selection_(std::move(selection)) {
        for (std::size_t i = 0; i < options_.size(); ++i)
            addFace(options_[i].second, [this, i] {
                selection_.set(options_[i].first);
                refresh();
            });
        refresh();
    }
    // Follows a published cell by itself.
    SegmentedChoice(std::vector<std::pair<T, std::string>> options, Published<T>& cell, QWidget* parent = nullptr)
        : SegmentedChoice(std::move(options), Binding<T>::of(cell), parent) {
        watch_ = cell.observe([this] { refresh(); });
    }

    void refresh() override {
        const T now = selection_.get();
        for (std::size_t i = 0; i < options_.size(); ++i) faces_[i]->setSelected(options_[i].first == now);
    }

private:
    std::vector<std::pair<T, std::string>> options_;
    Binding<T> selection_;
    Subscription watch_;
};

} // namespace varnok
