#pragma once
// Picks one value out of a handful, each a tile of its own with an optional note and icon: a grid
// of option faces in a fixed number of columns; the tile of the current value is shown selected.

#include "look/Binding.h"
#include "look/OptionFace.h"

#include <QWidget>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;

namespace varnok {

class ChoiceTilesBase : public QWidget {
public:
    const std::vector<OptionFace*>& tiles() const { return tiles_; }
    const std::vector<QWidget*>& fillers() const { return fillers_; }
    // The columns asked for; fewer are shown where the width given cannot hold that many tiles
    // side by side without breaking a title inside a word.
    int columns() const { return columns_; }
    int shownColumns() const { return shown_; }
    virtual void refresh() = 0;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    ChoiceTilesBase(int columns, QWidget* parent);
    // Lays out n tiles made by make(i) in rows of columns, with fillers closing a short last row.
    void build(int n, const std::function<OptionFace*(int)>& make);

    void arrange(int columns);
    int fitting(int width) const;

    int columns_;
    int shown_ = 0;
    QGridLayout* grid_;
    std::vector<OptionFace*> tiles_;
    std::vector<QWidget*> fillers_;
};

template <class T>
class ChoiceTiles : public ChoiceTilesBase {
public:
    ChoiceTiles(std::vector<std::pair<T, std::string>> options, Binding<T> selection, int columns,
                std::map<T, std::string> notes = {}, std::map<T, std::string> icons = {}, QWidget* parent = nullptr)
        : ChoiceTilesBase(columns, parent), options_(std::move(options)), selection_(std::move(selection)) {
        build(int(options_.size()), [&](int i) {
            const T& v = options_[std::size_t(i)].first;
            OptionFace::Options o;
            o.fill = true;
            if (auto n = notes.find(v); n != notes.end()) o.note = n->second;
            if (auto c = icons.find(v); c != icons.end()) o.icon = c->second;
            return new OptionFace(options_[std::size_t(i)].second, o, false, [this, i] {
                selection_.set(options_[std::size_t(i)].first);
                refresh();
            }, this);
        });
        refresh();
    }
    ChoiceTiles(std::vector<std::pair<T, std::string>> options, Published<T>& cell, int columns,
                std::map<T, std::string> notes = {}, std::map<T, std::string> icons = {}, QWidget* parent = nullptr)
        : ChoiceTiles(std::move(options), Binding<T>::of(cell), columns, std::move(notes), std::move(icons), parent) {
        watch_ = cell.observe([this] { refresh(); });
    }

    void refresh() override {
        const T now = selection_.get();
        for (std::size_t i = 0; i < options_.size(); ++i) tiles_[i]->setSelected(options_[i].first == now);
    }

private:
    std::vector<std::pair<T, std::string>> options_;
    Binding<T> selection_;
    Subscription watch_;
};

} // namespace varnok
