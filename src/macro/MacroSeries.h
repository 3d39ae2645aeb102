#pragma once
// The list of macros as the model publishes it: shared chunks of up to 32 macros, copied on write.
// A copy of the list copies the chunks' pointers; a change of one macro copies its chunk alone, so
// an edit, the undo step that keeps the list it replaced and the check of the two for a change
// cost what changed, not the number of macros. Reads are a vector's: size, index, iteration.

#include "macro/Macro.h"

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnok {

class MacroSeries {
    using Chunk = std::vector<Macro>;

public:
    static constexpr std::size_t chunkSize = 32;

    using value_type = Macro;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = Macro&;
    using const_reference = const Macro&;

    template <bool Const>
    class Iter {
    public:
        using List = std::conditional_t<Const, const MacroSeries, MacroSeries>;
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Macro;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const Macro&, Macro&>;
        using pointer = std::conditional_t<Const, const Macro*, Macro*>;

        Iter() = default;
        Iter(List* list, std::size_t at) : list_(list), at_(at) {}
        operator Iter<true>() const requires(!Const) { return Iter<true>(list_, at_); }

        // A changeable one copies the macro's chunk when it is shared, as it is reached.
        reference operator*() const {
            if constexpr (Const) return (*list_)[at_];
            else return list_->edit(at_);
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }

        Iter& operator++() { ++at_; return *this; }
        Iter operator++(int) { Iter was = *this; ++at_; return was; }
        Iter& operator--() { --at_; return *this; }
        Iter operator--(int) { Iter was = *this; --at_; return was; }
        Iter& operator+=(difference_type n) { at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n); return *this; }
        Iter& operator-=(difference_type n) { return *this += -n; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.at_ <=> b.at_; }

        std::size_t index() const { return at_; }

    private:
        List* list_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    MacroSeries() = default;
    MacroSeries(std::vector<Macro> macros);   // NOLINT: a plain list stands for one everywhere
    MacroSeries(std::initializer_list<Macro> macros) : MacroSeries(std::vector<Macro>(macros)) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Macro& operator[](std::size_t i) const { return (*chunks_[i / chunkSize])[i % chunkSize]; }
    const Macro& at(std::size_t i) const;
    const Macro& front() const { return (*this)[0]; }
    const Macro& back() const { return (*this)[size_ - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }

    // The macro at i to change: its chunk is copied first when another list shares it.
    Macro& edit(std::size_t i);
    Macro& operator[](std::size_t i) { return edit(i); }
    Macro& at(std::size_t i);
    Macro& front() { return edit(0); }
    Macro& back() { return edit(size_ - 1); }

    void push_back(Macro macro);
    template <class... A>
    Macro& emplace_back(A&&... args) {
        push_back(Macro(std::forward<A>(args)...));
        return back();
    }
    void pop_back();
    void clear() { *this = MacroSeries(); }
    void reserve(std::size_t) {}
    iterator insert(const_iterator at, Macro macro);
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator from, const_iterator to);

    std::vector<Macro> toVector() const { return {begin(), end()}; }

    // Chunks that both lists share are equal without a look at their macros.
    friend bool operator==(const MacroSeries& a, const MacroSeries& b);
    // Whether the macro at i is the very one in other (the same shared chunk): unchanged for sure.
    bool sharesAt(std::size_t i, const MacroSeries& other) const;

    // The chunks of now that differ from the same place in old, as [first, last) offsets of
    // macros; none when the lengths differ (everything may have moved).
    static std::optional<std::vector<std::pair<std::size_t, std::size_t>>> changedRanges(const MacroSeries& old,
                                                                                        const MacroSeries& now);

private:
    Chunk& own(std::size_t chunk);
    // The macros from offset `from` on, taken out of the list (the tail's chunks are dropped).
    std::vector<Macro> takeTail(std::size_t from);
    void appendAll(std::vector<Macro>&& macros);

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

template <>
struct JsonTraits<MacroSeries> {
    static MacroSeries read(const JsonValue& v);
    static Json write(const MacroSeries& list);
};

} // namespace varnok
