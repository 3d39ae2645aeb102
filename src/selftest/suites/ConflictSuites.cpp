/*
 * Checks text rules on fixed samples: picking out conflicted copies and wording their notice,
 * matching menu titles, and toggling and recognising headings. The three entry points share no
 * state and can run in any order. Each compares results with literal expectations and records them
 * in the runner.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"

#include "remap/heading/HeadingToggle.h"
#include "selftest/Runner.h"
#include "settings/AfterStep.h"
#include "settings/KeyboardMaestro.h"
#include "store/Store.h"
#include "window/MenuSelect.h"

#include <string>
#include <vector>

namespace varnok::SelfTest {

void conflictTests(Runner& runner) {
    // Mixes an English and a Japanese conflict name with near misses: the plain files, a backup,
    // and a conflicted copy of an unrelated file.
    const std::vector<std::string> mixed{"entries.json",
                                         "remap-rules.json",
                                         "remap-rules (Mac-B1's conflicted copy 2026-12-07).json",
                                         "entries (Mac-C1 の競合コピー 2026-12-07).json",
                                         "remap-rules.json.bak",
                                         "notes (conflicted copy).txt"};
    // The entries copy comes first although the input lists it second; the lists are compared in
    // order, so the order of the result is part of the check.
    const std::vector<std::string> expected{"entries (Mac-C1 の競合コピー 2026-12-07).json",
                                            "remap-rules (Mac-B1's conflicted copy 2026-12-07).json"};
    const std::vector<std::string> rulesOnly{"remap-rules (x conflicted copy).json"};
    const std::vector<std::string> clean{"entries.json", "remap-rules.json"};

    const std::vector<std::string> found = Store::conflictedCopies(mixed);
    runner.record("競合のコピー: 割り当てとルールの2つを拾い、ほかは拾わない", found == expected,
                  "期待 " + arrayText(expected) + " 実際 " + arrayText(found));

    // Uses the list found above, so a failure there can bring this one down as well.
    const std::string both = Store::conflictNotice(found);
    runner.record("競合のコピーの知らせ: ランチャーとキーの割り当ての両方を書く",
                  both.find("ランチャーとキーの割り当て") != std::string::npos, both);

    const std::string rules = Store::conflictNotice(rulesOnly);
    // The missing launcher word matters as much as the one present: a notice that always named
    // both would fail.
    runner.record("競合のコピーの知らせ: ルールだけのときはルールだけ",
                  rules.find("キーの割り当ての競合") != std::string::npos && rules.find("ランチャー") == std::string::npos,
                  rules);

    runner.record("競合のコピー: ないときは空", Store::conflictedCopies(clean).empty());
}

void kmImportTests(Runner& runner) {
    // "見出し 1" also begins "見出し 10", so the exact title has to win over the beginning. One
    // shortened name begins a single title and is found; another begins two and must give nothing.
    const std::vector<std::string> titles{"一般…",   "Format", "見出し 1", "見出し 10", "バレットリスト（箇条書き）",
                                          "Rilo (01-TorvenRilo)", "Rilo (02-MarenKesh)"};
    const std::pair<const char*, std::optional<std::size_t>> lookups[] = {
        {"一般...", 0},
        {"format", 1},
        {" 見出し 1 ", 2},
        {"見出し 2", std::nullopt},
        {"バレットリスト", 4},
        {"Rilo", std::nullopt},
        {"k (Nowhere-Z9)", std::nullopt},
    };
    bool ok = true;
    for (const auto& [sought, index] : lookups)
        if (MenuSelect::match(sought, titles) != index) {
            ok = false;
            break;
        }
    runner.record("メニューの名前: 「...」と「…」・大文字と小文字・前後の空白を同じに見る。同じ名前がなければ、その名前で始まる項目が1つだけのときに選ぶ。2つ以上・違う名前は拾わない",
                  ok);
}

void headingTests(Runner& runner) {
    struct Case {
        const char* input;
        int level;
        const char* expected;
    };
    // The same level takes the heading off, another level replaces it, and a list mark gives way
    // to the heading. "##" alone is a heading with empty text, so level 2 leaves nothing, while
    // "#タグ" has no space after the sign and is treated as text.
    const Case cases[] = {
        {"本文", 2, "## 本文"},     {"## 本文", 2, "本文"},       {"# 本文", 2, "## 本文"},
        {"- 本文", 2, "## 本文"},   {"  ### 本文", 3, "  本文"},  {"1. 本文", 1, "# 本文"},
        {"- [ ] 本文", 2, "## 本文"}, {"", 2, "## "},              {"##", 2, ""},
        {"#タグ", 2, "## #タグ"},
        // The other two bullets: a toggle that knows only "-" takes them for text.
        {"* 本文", 2, "## 本文"},   {"+ 本文", 3, "### 本文"},
    };
    // Collects each mismatch instead of stopping at the first, so one run shows all failing
    // inputs.
    std::vector<std::string> failed;
    for (const Case& c : cases) {
        const std::string got = HeadingToggle::transform(c.input, c.level);
        if (got != c.expected)
            failed.push_back(std::string("「") + c.input + "」→「" + got + "」（期待「" + c.expected + "」）");
    }
    runner.record("見出しを切り替える: 付ける・外す・付け替える・リストの印を外す・字下げを残す（" +
                      std::to_string(std::size(cases)) + "通り）",
                  failed.empty(), joined(failed, " / "));

    // Two key steps and then the typed text "### ", whose three signs give level 3.
    std::vector<AfterStep> steps{AfterStep::make(AfterStep::Kind::key, KeyCombo{102, 0}),
                                 AfterStep::make(AfterStep::Kind::key, KeyCombo{123, KeyCombo::command}),
                                 AfterStep::make(AfterStep::Kind::text, std::nullopt, "### ")};
    const bool three = KMImport::headingLevel(steps) == 3;
    // Only the typed text changes, so the lost level can come from nothing else.
    steps.back().text = "「";
    const bool other = !KMImport::headingLevel(steps).has_value();
    runner.record("見出しの手順の見分け: 英数 → ⌘← → 「### 」は 3、ほかの文字は見出しにしない", three && other);
}

} // namespace varnok::SelfTest
