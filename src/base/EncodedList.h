#pragma once
// The compact JSON text of a list that changes one element at a time (an editor's keystroke in a
// large list): each element keeps its own text beside a copy of its value, and a new list encodes
// only the elements that no earlier element equals, found at the same place or else by id.
// A unit that calls encode() includes base/Json.h; holding a list needs only the declarations.

#include "base/JsonFwd.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnok {

template <class T>
concept EncodableById = std::equality_comparable<T> && requires(const T& t) {
    { std::hash<std::remove_cvref_t<decltype(t.id)>>{}(t.id) } -> std::convertible_to<std::size_t>;
    // Through decltype, which needs no complete Json: only encode() does.
    requires std::same_as<decltype(JsonTraits<T>::write(t)), Json>;
};

template <EncodableById T>
class EncodedList {
public:
    // A writer of an element's bytes straight from its value, the library's in its place where it
    // gives none.
    using Direct = std::function<std::optional<std::string>(const T&)>;

    EncodedList() = default;
    explicit EncodedList(Direct direct) : direct_(std::move(direct)) {}

    // The same text as writeJson(list).dump(). Once stop holds true (a quit), it gives up between
    // two elements with Abandoned, and the next encode starts from nothing.
    struct Abandoned : std::exception {
        const char* what() const noexcept override { return "the encoding was abandoned"; }
    };
    template <class List>
    const std::string& encode(const List& list, const std::atomic<bool>* stop = nullptr) {
        std::vector<Piece> next;
        next.reserve(list.size());
        std::vector<bool> taken(pieces_.size(), false);
        std::unordered_map<IdType, std::size_t> byId;
        bool indexed = false;
        encodedLast_ = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                pieces_.clear();   // some went into next
                throw Abandoned();
            }
            const T& value = list[i];
            std::size_t at = pieces_.size();
            if (i < pieces_.size() && pieces_[i].value == value) {
                at = i;
            } else {
                if (!indexed) {
                    for (std::size_t j = 0; j < pieces_.size(); ++j) byId.emplace(pieces_[j].value.id, j);
                    indexed = true;
                }
                auto it = byId.find(value.id);
                if (it != byId.end() && !taken[it->second] && pieces_[it->second].value == value) at = it->second;
            }
            if (at < pieces_.size() && !taken[at]) {
                taken[at] = true;
                next.push_back(std::move(pieces_[at]));
            } else {
                std::optional<std::string> text;
                if (direct_) text = direct_(value);
                next.push_back(Piece{value, text ? std::move(*text) : JsonTraits<T>::write(value).dump()});
                ++encodedLast_;
            }
        }
        pieces_ = std::move(next);
        std::size_t size = 2 + (pieces_.empty() ? 0 : pieces_.size() - 1);
        for (const Piece& p : pieces_) size += p.text.size();
        text_.clear();
        text_.reserve(size);
        text_ += '[';
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (i) text_ += ',';
            text_ += pieces_[i].text;
        }
        text_ += ']';
        return text_;
    }

    // How many elements the last encode() had to encode afresh.
    std::size_t encodedLast() const { return encodedLast_; }

private:
    using IdType = std::remove_cvref_t<decltype(std::declval<const T&>().id)>;
    struct Piece {
        T value;
        std::string text;
    };
    Direct direct_;
    std::vector<Piece> pieces_;
    std::string text_;
    std::size_t encodedLast_ = 0;
};

} // namespace varnok
