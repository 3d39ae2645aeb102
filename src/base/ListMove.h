#pragma once
// Moving elements of a list by their offsets, as a list view drags them: the moved elements keep
// their order and land in front of the one that stood at `to` (at the end when `to` is the size).

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace varnok {

template <class T>
void moveOffsets(std::vector<T>& list, std::vector<std::size_t> from, std::size_t to) {
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    std::vector<T> moving, rest;
    std::size_t before = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::binary_search(from.begin(), from.end(), i)) {
            moving.push_back(std::move(list[i]));
            if (i < to) ++before;
        } else {
            rest.push_back(std::move(list[i]));
        }
    }
    const std::size_t at = std::min(rest.size(), to - std::min(to, before));
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(moving.begin()),
                std::make_move_iterator(moving.end()));
    list = std::move(rest);
}

} // namespace varnok
