#pragma once
// What an open picker holds: the filter's text and the selected entry, over the history. The shown
// list and the current entry are derived from the history's items as they are at every read, so
// the picker follows the history as copies arrive; a read over the same items and query as the
// last gives the last result, and a query that can only narrow the last one looks only at the
// entries the last one showed. Made anew each time the picker opens. Main thread only.

#include "base/Published.h"
#include "base/Uuid.h"
#include "clipboard/ClipItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnok {

class ClipboardHistory;

// The entries' texts as the filter compares them (case and width folded, and the same with
// hiragana turned to katakana, made when first needed), kept by entry id with the text they were
// made from: made again only when that text changed.
class ClipSearchTexts {
public:
    struct Texts {
        std::string searched;
        std::string plain;
        std::optional<std::string> kana;
    };
    Texts& of(const ClipItem& item);
    // Forgets the entries not in the list once they are as many as those in it.
    void keepOnly(const std::vector<ClipItem>& items);
    std::size_t size() const { return texts_.size(); }
    // Changes when entries were forgotten: the texts handed out before may be gone.
    std::uint64_t generation() const { return generation_; }

private:
    std::unordered_map<Uuid, Texts> texts_;
    std::uint64_t generation_ = 0;
};

class ClipboardState {
public:
    explicit ClipboardState(ClipboardHistory& history);
    ClipboardState(const ClipboardState&) = delete;
    ClipboardState& operator=(const ClipboardState&) = delete;

    Published<std::string> query{std::string()};
    Published<std::optional<Uuid>> selected{std::nullopt};
    ClipboardHistory& history;

    std::vector<ClipItem> shown() const;
    // The positions of the shown entries in items(), the history's items as the last read saw them.
    const std::vector<std::size_t>& shownAt() const;
    std::shared_ptr<const std::vector<ClipItem>> items() const;
    // The selected entry while it is shown, else the first shown; none when nothing is shown.
    std::optional<ClipItem> current() const;
    // By rows, held at both ends.
    void move(std::int64_t offset);

    // Every word of the query (split at Unicode white space) is contained in the entry's text (a
    // picture's title), blind to case and width, or else once both sides have their hiragana
    // turned to katakana. No words: the list as it is.
    static std::vector<ClipItem> filter(const std::vector<ClipItem>& items, const std::string& query);

    struct Word {
        std::string plain;
        std::string kana;   // empty when the word has no kana: the second search cannot differ
    };

private:
    struct Last {
        std::shared_ptr<const std::vector<ClipItem>> items;
        std::string query;
        std::vector<Word> words;
        std::vector<std::size_t> at;
        // Each item's texts, made once for these items.
        std::vector<ClipSearchTexts::Texts*> texts;
        std::uint64_t textsGeneration = 0;
    };
    mutable Last last_;
};

} // namespace varnok
