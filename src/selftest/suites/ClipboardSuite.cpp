/*
 * Runs the clipboard history's rules on entries built in memory and records four results. The
 * overload without a time takes it from the runner's scheduler; the sample times are offsets from
 * that single moment, so ages do not shift during the checks. Later steps of a check are skipped
 * once an earlier one fails, which leaves their part of the detail empty.
 */
#include "selftest/suites/ClipboardSuite.h"

#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardSettings.h"
#include "clipboard/ClipboardState.h"
#include "platform/Pasteboard.h"
#include "selftest/Runner.h"
#include "selftest/suites/Detail.h"

#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

// The digest comes from the text alone, so two samples of the same text differ only in their time.
ClipItem sample(const std::string& text, TimePoint at) {
    ClipItem item;
    item.at = at;
    item.kind = ClipItem::Kind::text;
    item.text = text;
    item.digest = ClipItem::textDigest(text);
    return item;
}

std::vector<std::string> textsOf(const std::vector<ClipItem>& items) {
    std::vector<std::string> out;
    for (const ClipItem& i : items) out.push_back(i.text);
    return out;
}

} // namespace

void clipboardTests(Runner& runner, TimePoint now) {
    namespace T = platform::PasteboardType;
    const std::vector<std::string> ignored = ClipboardSettings::defaultIgnored();
    const std::vector<std::string> concealed{T::string, T::concealed};
    const std::vector<std::string> plain{T::string};
    // The third condition gives the first its meaning: the same application with plain types is
    // recorded, so the concealed type must be what causes the skip.
    const bool skips = ClipboardHistory::skipReason(concealed, std::string("com.apple.Safari"), ignored) &&
                       ClipboardHistory::skipReason(plain, std::string("com.1password.1password"), ignored) &&
                       !ClipboardHistory::skipReason(plain, std::string("com.apple.Safari"), ignored);
    runner.record("クリップボード: 隠す印の付いたもの・覚えないアプリのものは覚えず、ふつうの文字は覚える", skips);

    const std::vector<ClipItem> history{sample("b", now - 10), sample("a", now - 20), sample("c", now - 30)};
    // The history runs newest first: b, a, c with a copied again must become a, b, c, still three
    // entries.
    const std::vector<std::string> first = textsOf(ClipboardHistory::adding(sample("a", now), history).list);
    std::vector<std::string> second;
    bool moved = first == std::vector<std::string>{"a", "b", "c"};
    if (moved) {
        // Starts from the original history again, not from the first result, hence d, b, a, c.
        second = textsOf(ClipboardHistory::adding(sample("d", now), history).list);
        moved = second == std::vector<std::string>{"d", "b", "a", "c"};
    }
    runner.record("クリップボード: 同じものをもう一度コピーすると、増やさずに先頭へ移す（新しいものは先頭に足す）", moved,
                  arrayText(first) + " " + arrayText(second));

    constexpr double day = 86400;
    const std::vector<ClipItem> aged{sample("1", now), sample("2", now - 5 * day), sample("3", now - 40 * day),
                                     sample("4", now - 41 * day)};
    // With 30 days and room for 500, only age can remove: the entries of 40 and 41 days go, the
    // one of 5 days stays.
    const auto byAge = ClipboardHistory::pruned(aged, now, 30, 500);
    const std::vector<std::string> keptByAge = textsOf(byAge.kept);
    std::vector<std::string> keptByCount;
    bool pruned = keptByAge == std::vector<std::string>{"1", "2"} && byAge.removed.size() == 2;
    if (pruned) {
        // With 90 days all four are young enough, so the limit of 2 alone does the cutting.
        keptByCount = textsOf(ClipboardHistory::pruned(aged, now, 90, 2).kept);
        pruned = keptByCount == std::vector<std::string>{"1", "2"};
    }
    runner.record("クリップボード: 期間を過ぎたもの・件数を超えたものを古いほうから消す", pruned,
                  arrayText(keptByAge) + " " + arrayText(keptByCount));

    const std::vector<ClipItem> notes{sample("Hello World", now), sample("カタカナのメモ", now - 1),
                                      sample("請求書 12月分", now - 2)};
    // Each query with the number of notes it must find. "請求書 1月" finds none because "12月分" does
    // not contain "1月"; the empty query finds all three.
    const std::pair<const char*, std::size_t> searches[] = {
        {"hello", 1}, {"かたかな", 1}, {"請求書 12月", 1}, {"請求書 1月", 0}, {"", 3}};
    bool found = true;
    for (const auto& [query, count] : searches)
        if (found) found = ClipboardState::filter(notes, query).size() == count;
    runner.record("クリップボード: 絞り込みは語をすべて含むものだけ（大文字・小文字、ひらがな・カタカナを区別しない。空なら全部）",
                  found);
}

void clipboardTests(Runner& runner) { clipboardTests(runner, runner.scheduler().now()); }

} // namespace varnok::SelfTest
