/*
 * Checks the break timer in two stages, each returning a list of titled results with a detail text
 * for the reader. selfTests needs no run: it compares the timer's texts, settings and sound names
 * with fixed expectations, and changes nothing in the timer. liveTests is a coroutine that drives
 * this very timer through start, fold, unfold, finish and stop, with the real panel and status
 * item, and waits between the steps so that the event loop can catch up. Its steps build on each
 * other, so their order matters.
 */
#include "present/views/PresentTimer.h"

#include "base/Json.h"
#include "present/TimerText.h"
#include "present/views/TimerView.h"

#include <algorithm>

namespace varnok {

namespace {

using SelfTest::Result;

// Records the result whether it passes or not, and the detail shows the expected and the actual
// text.
void eq(SelfTest::Results& out, const std::string& title, const std::string& actual, const std::string& expected) {
    out.push_back({title, actual == expected, "期待「" + expected + "」・実際「" + actual + "」"});
}

// Seconds since 1970 of a wall-clock time in Tokyo (UTC+9, no summer time).
TimePoint tokyo(int year, int month, int day, int hour, int minute) {
    // Days from civil (Howard Hinnant's algorithm).
    const int y = year - (month <= 2);
    // The year counts from March, so a leap day comes last in it. Division truncates toward zero,
    // and the 399 makes it round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(month + (month > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
    // 719468 gives day 0.
    const long long days = static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
    // The hour may go negative here, which is fine: 0:05 on 9 December becomes 15:05 UTC on the
    // 8th.
    return static_cast<double>(days * 86400 + (hour - 9) * 3600 + minute * 60);
}

} // namespace

SelfTest::Results PresentTimer::selfTests() const {
    SelfTest::Results out;
    const std::pair<double, const char*> texts[] = {
        {0, "0秒"}, {-3, "0秒"}, {0.4, "1秒"}, {59, "59秒"}, {60, "1分0秒"},
        {598, "9分58秒"}, {3599, "59分59秒"}, {3600, "1時間0分"}, {3900, "1時間5分"},
    };
    // Goes by index with texts above, so a row added to one needs its title at the same place in
    // the other.
    const char* titles[] = {"タイマー: 0秒", "タイマー: マイナスは0秒", "タイマー: 0.4秒は切り上げて1秒", "タイマー: 59秒",
                            "タイマー: 60秒は1分0秒", "タイマー: 598秒は9分58秒", "タイマー: 3599秒は59分59秒",
                            "タイマー: 3600秒は1時間0分", "タイマー: 3900秒は1時間5分"};
    for (std::size_t i = 0; i < std::size(texts); ++i) eq(out, titles[i], TimerText::string(texts[i].first), texts[i].second);

    {
        // 598 seconds must split into number, unit, number, unit, because the view draws the units
        // smaller by this flag.
        const auto parts = TimerText::parts(598);
        std::vector<bool> flags;
        std::vector<std::string> units, shown;
        for (const auto& p : parts) {
            flags.push_back(p.isUnit);
            if (p.isUnit) units.push_back(p.text);
            shown.push_back(p.isUnit ? p.text + "(単位)" : p.text);
        }
        std::string detail;
        for (std::size_t i = 0; i < shown.size(); ++i) detail += (i ? " " : "") + shown[i];
        out.push_back({"タイマー: 単位の部品だけが小さく描く印を持つ",
                       flags == std::vector<bool>{false, true, false, true} &&
                           units == std::vector<std::string>{"分", "秒"},
                       detail});
    }
    eq(out, "タイマー: 再開の時刻（同じ日）",
       TimerText::resumeText(tokyo(2026, 12, 8, 15, 30), tokyo(2026, 12, 8, 15, 20), "Asia/Tokyo"), "15時30分");
    // Kept in a variable because the control further down compares the same text again.
    const std::string overnight =
        TimerText::resumeText(tokyo(2026, 12, 9, 0, 5), tokyo(2026, 12, 8, 23, 55), "Asia/Tokyo");
    eq(out, "タイマー: 再開の時刻（日をまたぐ）", overnight, "明日の0時5分");
    eq(out, "タイマー: {再開} を置き換える", TimerText::message("休憩中です。{再開}に再開します", "15時30分"),
       "休憩中です。15時30分に再開します");
    eq(out, "タイマー: {再開} がない文はそのまま", TimerText::message("少し休みます", "15時30分"), "少し休みます");
    eq(out, "タイマー: {再開} が2つあれば両方", TimerText::message("{再開}・{再開}", "9時0分"), "9時0分・9時0分");

    {
        // JSON without savedMessages must still decode. If decode throws, read stays empty, so the
        // check fails with a count of -1 and the later checks still run.
        std::optional<PresentSettings::Timer> read;
        try {
            read = PresentSettings::decode(R"({"timer":{"minutes":5,"message":"昼休みです"}})").timer;
        } catch (const std::exception&) {
        }
        out.push_back({"タイマー: プリセットのない前の設定を読める",
                       read && read->message == "昼休みです" && read->savedMessages.empty(),
                       "文 " + (read ? read->message : std::string("なし")) + "・プリセット " +
                           std::to_string(read ? static_cast<long long>(read->savedMessages.size()) : -1) + "件"});
    }
    {
        // A round trip through write and decode; a throw leaves back empty and the check fails.
        PresentSettings s;
        s.timer.savedMessages = {"10分休憩です"};
        std::vector<std::string> back;
        try {
            back = PresentSettings::decode(JsonTraits<PresentSettings>::write(s).dump()).timer.savedMessages;
        } catch (const std::exception&) {
        }
        std::string printed = "[";
        for (std::size_t i = 0; i < back.size(); ++i) printed += (i ? ", " : "") + ("\"" + back[i] + "\"");
        printed += "]";
        out.push_back({"タイマー: 足したプリセットが保存で残る", back == std::vector<std::string>{"10分休憩です"}, printed});
    }
    {
        const auto builtin = PresentSettings::Timer::builtinMessages();
        const std::string m = PresentSettings::Timer{}.message;
        out.push_back({"タイマー: デフォルトの文が候補にある",
                       std::find(builtin.begin(), builtin.end(), m) != builtin.end(), ""});
    }
    // A control with a deliberately wrong expectation: it passes only if the comparison can tell
    // two texts apart.
    out.push_back({"タイマー: 陽性対照（違う期待を NG にできる）", TimerText::string(59) != "59分",
                   "「59秒」を「59分」と比べて一致しないこと"});
    out.push_back({"タイマー: 陽性対照（日をまたいだ時刻を同じ日扱いにしない）", overnight != "0時5分", "「明日の」が付くこと"});
    {
        // The rows sit on the edges of the rule: 60 warns and 61 does not, a total of 90 is too
        // short, and 0 is already the end. tick spells out the same limits of 120 and 60 itself.
        const struct { double remaining, total; bool warns; } rows[] = {
            {30, 600, true}, {61, 600, false}, {60, 600, true}, {30, 90, false}, {0, 600, false}};
        bool ok = true;
        std::string detail;
        for (const auto& r : rows) {
            const bool got = TimerText::shouldWarn(r.remaining, r.total);
            ok = ok && got == r.warns;
            if (!detail.empty()) detail += " ";
            detail += SelfTest::number(r.remaining) + "/" + SelfTest::number(r.total) + "→" + SelfTest::boolText(got);
        }
        out.push_back({"タイマー: 残り1分の知らせは、2分以上で60秒を切ったときだけ", ok, detail});
    }
    {
        // Collects the names that cannot be played; without a sound service every choice counts as
        // missing.
        std::string missing;
        for (const auto& choice : PresentSettings::Timer::sounds())
            if (!services_.sound || !services_.sound->exists(choice.name))
                missing += (missing.empty() ? "" : "・") + choice.name;
        out.push_back({"タイマー: 選べる終わりの音が macOS にある", missing.empty(), missing});
    }
    return out;
}

Task<SelfTest::Results> PresentTimer::liveTests() {
    SelfTest::Results out;
    // A finished panel still on screen counts as in use too, since the steps below would replace
    // it and then close it. The coroutine works on this object after each wait, so the timer must
    // outlive it.
    if (phase() != Phase::idle) {
        out.push_back({"タイマー（実物）: 使っている途中なので確かめられない", false, "休憩タイマーが動いているあいだは流さない"});
        co_return out;
    }
    Scheduler& s = *services_.scheduler;
    auto has = [](bool b) { return std::string(b ? "あり" : "なし"); };
    auto shown = [this] { return std::string(panel_ && panel_->isShown() ? "表示" : "非表示"); };
    // Folding while idle must do nothing, so neither item nor panel may exist afterwards.
    collapse();
    out.push_back({"タイマー（実物）: 動いていないときはたたまない（陽性対照）", !statusItem_ && !panel_,
                   "項目 " + has(statusItem_ != nullptr) + "・パネル " + has(panel_ != nullptr)});
    // The false keeps the end silent, and two seconds are too short for the one-minute warning.
    start(2.0, false);
    co_await SelfTest::wait(s, 0.1);
    out.push_back({"タイマー（実物）: 始めるとパネルが出る", panel_ && panel_->isShown() && phase() == Phase::running,
                   "パネル " + shown() + "・状態 " + phaseName(phase())});
    bool full = false;
    if (panel_ && services_.screens)
        for (const auto& d : services_.screens->displays()) full = full || panel_->frame() == d.frame;
    out.push_back({"タイマー（実物）: パネルが画面いっぱい", full,
                   "frame " + (panel_ ? SelfTest::frameText(panel_->frame()) : std::string("なし"))});
    collapse();
    // Longer than one tick of 0.2 seconds, so the title has been through at least one update when
    // it is read.
    co_await SelfTest::wait(s, 0.3);
    out.push_back({"タイマー（実物）: たたむとメニューバーに残り時間",
                   statusItem_ && panel_ && !panel_->isShown() && statusTitle_.find("秒") != std::string::npos,
                   "項目 " + has(statusItem_ != nullptr) + "・題「" + statusTitle_ + "」・パネル " + shown()});
    expand();
    co_await SelfTest::wait(s, 0.1);
    out.push_back({"タイマー（実物）: 戻すとメニューバーの項目を外す", !statusItem_ && panel_ && panel_->isShown(),
                   "項目 " + has(statusItem_ != nullptr) + "・パネル " + shown()});
    // Polls for the end, but gives up after about 2.6 seconds, so that a run that never finishes
    // fails the check and does not hang it.
    double waited = 0;
    while (phase() == Phase::running) {
        co_await SelfTest::wait(s, 0.1);
        waited += 0.1;
        if (waited >= 2.6) break;
    }
    out.push_back({"タイマー（実物）: 2秒で終わりの表示になる",
                   phase() == Phase::finished && panel_ && panel_->isShown() && !running(),
                   "状態 " + std::string(phaseName(phase())) + "・待った " + SelfTest::format("%.1f", waited + 0.2) + "秒"});
    // The panel stays up after the end until it is stopped, so this also leaves the timer idle for
    // its next user.
    stop();
    co_await SelfTest::wait(s, 0.1);
    out.push_back({"タイマー（実物）: 止めるとパネルも項目も消える", !panel_ && !statusItem_ && phase() == Phase::idle,
                   "パネル " + has(panel_ != nullptr) + "・項目 " + has(statusItem_ != nullptr)});
    co_return out;
}

} // namespace varnok
