/*
 * Checks three rules of the palette: when its detail column is shown, what the copy command takes
 * from an item, and how typed letters pick a palette by name. All of it runs on values built here,
 * with JSON text as the only storage. The first palette is used again in the copy check, which
 * reads its items by position, so their order matters.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"

#include "app/Core.h"
#include "base/Json.h"
#include "base/Text.h"
#include "palette/KeyPalette.h"
#include "palette/PaletteState.h"
#include "palette/PaletteWidths.h"
#include "selftest/Runner.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

// Encodes a value and decodes it again. A thrown error becomes nullopt, which fails the one check
// that needed the value and lets the suite go on.
template <class T>
std::optional<T> roundTrip(const T& value) {
    try {
        return decodeJson<T>(prettyJson(writeJson(value)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes JSON text as it is, which lets a check feed in a form that the current writer might not
// produce.
template <class T>
std::optional<T> decoded(std::string_view text) {
    try {
        return decodeJson<T>(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Midnight of 11 December 2026 in the process's zone.
TimePoint paletteFixedDate(TimePoint fallback) {
    // The fallback is used only if the text cannot be parsed; the copied date then differs from
    // the expected one, unless the fallback falls on that very day.
    return parseDate("2026-12-11 00:00:00", "yyyy-MM-dd HH:mm:ss").value_or(fallback);
}

} // namespace

void paletteTests(Runner& runner) {
    using Kind = PaletteItem::Kind;
    const TimePoint now = runner.scheduler().now();
    const KeyPalette a = KeyPalette::make("お礼", {PaletteItem::make(Kind::header, "挨拶"),
                                                    PaletteItem::make(Kind::text, "お忙しい", "お忙しいところ恐れ入ります。"),
                                                    PaletteItem::make(Kind::text, "資料", "資料を拝見しました。\n"),
                                                    PaletteItem::make(Kind::open, "フォルダ", {}, {"~/Documents"})});
    const KeyPalette b = KeyPalette::make("開く", {PaletteItem::make(Kind::open, "フォルダ", {}, {"~/Documents"})});
    // The same items as a, but with the choice made explicitly. Its text items would show the
    // column, so a hidden column proves that the setting wins over the contents.
    KeyPalette c = a;
    c.detail = false;
    const std::optional<KeyPalette> d = roundTrip(c);
    // A file without the detail field must still load and leave the field unset, which is a
    // different state from false.
    const std::optional<KeyPalette> e = decoded<KeyPalette>(R"({"name":"前の形","items":[]})");

    // a has text items and shows the column, b has only an item to open and does not, and c
    // follows its own setting.
    const bool showA = a.showsDetail(), showB = b.showsDetail(), showC = c.showsDetail();
    const bool details = showA && !showB && !showC && d && d->detail == std::optional<bool>(false) && e &&
                         !e->detail.has_value() && PaletteWidths::width(true) > PaletteWidths::width(false);
    const std::optional<bool> dDetail = d ? d->detail : std::nullopt;
    runner.record("パレットの右の列: 決めていなければ文字の項目があるパレットだけ出す。パレットごとの設定は保存され、前の形のファイルも読める",
                  details,
                  boolText(showA) + " " + boolText(showB) + " " + boolText(showC) + " " + describe(dDetail));

    const PaletteItem dated = PaletteItem::make(Kind::text, "日付", "今日は {日時:yyyy-MM-dd}");
    const PaletteItem twoTargets = PaletteItem::make(Kind::open, "2つ", {}, {"~/Documents", "https://example.com"});
    const PaletteItem macro = PaletteItem::make(Kind::macro, "マクロ");
    // The date in braces is filled from the time passed in, so a fixed day gives a fixed text
    // whenever the suite runs.
    const std::optional<std::string> datedCopy = PaletteState::copyText(dated, paletteFixedDate(now));
    // The two refusals at the end, a heading and a macro, must give no value at all. The item with
    // two targets joins them with a line break and adds none after the last.
    const bool copies = PaletteState::copyText(a.items[1], now) == std::optional<std::string>("お忙しいところ恐れ入ります。") &&
                        datedCopy == std::optional<std::string>("今日は 2026-12-11") &&
                        PaletteState::copyText(twoTargets, now) ==
                            std::optional<std::string>("~/Documents\nhttps://example.com") &&
                        !PaletteState::copyText(a.items[0], now) && !PaletteState::copyText(macro, now);
    runner.record("パレットの ⌘C: 文字は日時を埋めた中身、開く項目は開く先を1行ずつ。段の名前とマクロはコピーしない（陽性対照つき）",
                  copies, describe(datedCopy));

    const std::vector<std::string> titles{"Drive - クライアント", "Drive - 社内", "sp-広告費2026", "Works-Orvane"};
    // Only the start of a title counts, and case does not. "drive" fits the first two titles and
    // must give the earlier one, index 0, while "x" fits none.
    const bool picks = PaletteState::match("w", titles) == std::optional<std::size_t>(3) &&
                       PaletteState::match("SP", titles) == std::optional<std::size_t>(2) &&
                       PaletteState::match("drive", titles) == std::optional<std::size_t>(0) &&
                       !PaletteState::match("x", titles);
    runner.record("パレット: 名前の頭の文字で選ぶ（大文字と小文字は同じに見る）", picks);
}

} // namespace varnok::SelfTest
