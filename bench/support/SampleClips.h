#pragma once
// A clipboard history of n text entries a second apart, newest first, that the benchmarks filter and
// prune: each holds a number, kanji, kana and ASCII.

#include "clipboard/ClipboardHistory.h"

#include <string>
#include <vector>

namespace varnok::bench {

inline std::vector<ClipItem> sampleClips(int n, TimePoint now) {
    std::vector<ClipItem> list;
    list.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ClipItem item;
        item.at = now - i;
        item.text = "コピーしたもの " + std::to_string(i) + "\n請求書 12月分 hello world";
        item.digest = ClipItem::textDigest(item.text);
        item.app = "Editor";
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace varnok::bench
