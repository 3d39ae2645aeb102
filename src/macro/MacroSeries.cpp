/*
 * Keeps a list of macros in shared chunks and copies a chunk only when a list that shares it is
 * about to change it. All chunks but the last hold exactly 32 macros and the last is never empty,
 * so i / 32 and i % 32 find a macro directly. Changes in the middle take the tail out and append
 * it again, which leaves the full chunks before that place shared.
 */
#include "macro/MacroSeries.h"

#include "base/Json.h"

#include <atomic>
#include <stdexcept>

namespace varnok {

MacroSeries::MacroSeries(std::vector<Macro> macros) { appendAll(std::move(macros)); }

const Macro& MacroSeries::at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("MacroSeries::at");
    return (*this)[i];
}

MacroSeries::Chunk& MacroSeries::own(std::size_t chunk) {
    std::shared_ptr<Chunk>& c = chunks_[chunk];
    // A chunk with one owner is changed in place. use_count() gives no memory ordering by itself,
    // hence the fence before writing.
    if (c.use_count() != 1) c = std::make_shared<Chunk>(*c);
    else std::atomic_thread_fence(std::memory_order_acquire);   // a reader on a queue may just have let go
    return *c;
}

Macro& MacroSeries::at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("MacroSeries::at");
    return edit(i);
}

// The reference is good for writing only until the list is copied: after that its chunk is shared,
// and a write through it would show in both lists.
Macro& MacroSeries::edit(std::size_t i) { return own(i / chunkSize)[i % chunkSize]; }

void MacroSeries::push_back(Macro macro) {
    // At 32 macros the last chunk is full (32 % 32 = 0), so the 33rd starts a new one.
    if (size_ % chunkSize == 0) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(chunkSize);
        chunks_.push_back(std::move(chunk));
    }
    own(chunks_.size() - 1).push_back(std::move(macro));
    ++size_;
}

// The list must not be empty.
void MacroSeries::pop_back() {
    Chunk& last = own(chunks_.size() - 1);
    last.pop_back();
    // An empty chunk left behind would make the next push_back add another after it, and index 32
    // would land in the empty one.
    if (last.empty()) chunks_.pop_back();
    --size_;
}

// Needs from <= size_. With 100 macros and from = 40, chunk 1 gives up its macros from 8 on,
// chunks 2 and 3 go whole, and 60 come back.
std::vector<Macro> MacroSeries::takeTail(std::size_t from) {
    std::vector<Macro> tail;
    tail.reserve(size_ - from);
    const std::size_t first = from / chunkSize;
    for (std::size_t c = first; c < chunks_.size(); ++c) {
        // Macros may be moved out only of a chunk no other list holds; from a shared one they are
        // copied.
        const bool mine = chunks_[c].use_count() == 1;
        Chunk& chunk = *chunks_[c];
        for (std::size_t j = c == first ? from % chunkSize : 0; j < chunk.size(); ++j)
            tail.push_back(mine ? std::move(chunk[j]) : chunk[j]);
    }
    // The first chunk keeps its macros before `from`.
    if (from % chunkSize) {
        Chunk& kept = own(first);
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(from % chunkSize), kept.end());
        chunks_.resize(first + 1);
    } else {
        chunks_.resize(first);
    }
    size_ = from;
    return tail;
}

void MacroSeries::appendAll(std::vector<Macro>&& macros) {
    chunks_.reserve(chunks_.size() + macros.size() / chunkSize + 1);
    for (Macro& m : macros) push_back(std::move(m));
}

MacroSeries::iterator MacroSeries::insert(const_iterator at, Macro macro) {
    const std::size_t i = at.index();
    if (i == size_) {
        push_back(std::move(macro));
        return {this, i};
    }
    std::vector<Macro> tail = takeTail(i);
    push_back(std::move(macro));
    appendAll(std::move(tail));
    return {this, i};
}

MacroSeries::iterator MacroSeries::erase(const_iterator from, const_iterator to) {
    const std::size_t first = from.index();
    const std::size_t last = to.index();
    if (first >= last) return {this, first};
    std::vector<Macro> tail = takeTail(first);
    // Erasing [10, 12) of 100 takes out 90, drops the first 2 and appends 88.
    tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(last - first));
    appendAll(std::move(tail));
    return {this, first};
}

bool operator==(const MacroSeries& a, const MacroSeries& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t c = 0; c < a.chunks_.size(); ++c)
        if (a.chunks_[c] != b.chunks_[c] && *a.chunks_[c] != *b.chunks_[c]) return false;
    return true;
}

bool MacroSeries::sharesAt(std::size_t i, const MacroSeries& other) const {
    const std::size_t c = i / chunkSize;
    return i < size_ && i < other.size_ && chunks_[c] == other.chunks_[c];
}

std::optional<std::vector<std::pair<std::size_t, std::size_t>>> MacroSeries::changedRanges(const MacroSeries& old,
                                                                                          const MacroSeries& now) {
    if (old.size_ != now.size_) return std::nullopt;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // Goes by chunk pointers, not contents: with 70 macros, an edit of macro 65 in a shared chunk
    // gives [64, 70).
    for (std::size_t c = 0; c < now.chunks_.size(); ++c)
        if (old.chunks_[c] != now.chunks_[c]) out.emplace_back(c * chunkSize, c * chunkSize + now.chunks_[c]->size());
    return out;
}

MacroSeries JsonTraits<MacroSeries>::read(const JsonValue& v) { return JsonTraits<std::vector<Macro>>::read(v); }

Json JsonTraits<MacroSeries>::write(const MacroSeries& list) {
    Json out = Json::array();
    for (const Macro& m : list) out.push_back(JsonTraits<Macro>::write(m));
    return out;
}

} // namespace varnok
