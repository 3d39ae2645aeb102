// The areas place, stepoption, trash, stage6, applescript and flow through the runner's table over the
// production core with the macro feature: their titles in table order, each passing, one memory
// line each, and the user's folders and the temporary folder as they were.

#include "SuiteFixture.h"

#include "app/Core.h"
#include "base/Files.h"
#include "selftest/suites/Suites.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <map>

namespace varnok::testing {
namespace {

// Compared whole with suiteTitles(), so wording and order both count. The 22 entries fall into
// runs by area: 4 for place, 1 for stepoption, 1 for trash, 4 for stage6, 1 for applescript and 11
// for flow. A check added to one of these areas needs its title here at the same position.
const std::vector<std::string> kAreaTitles{
    "この Mac だけの置き場所: 前の「Varnok」の中身を、アプリの ID のフォルダへ移す（クリップボードの履歴も）",
    "この Mac だけの置き場所: 前の置き場所がTorven版のもの（公開版から見て）なら、持っていかない（陽性対照）",
    "この Mac だけの置き場所: 新しい置き場所がもうあれば、上書きしない",
    "この Mac だけの置き場所: アプリの ID のフォルダを使う（app.varnok.Varnok）",
    "マクロの手順: 無効（off）とメモ（memo）を保存して読み直せる。無効の手順は動かすときに飛ばす（分かれ道の中も）。前の形の手順は有効・メモなしで読む",
    "マクロのゴミ箱: 消すと割り当てとパレットの項目も一緒にしまい、戻すと元の位置に戻る。2回戻しても重ならない。30日を過ぎたものは消える。保存して読み直せる",
    "6段目: 変えた履歴と戻す（17項目）",
    "6段目: 検索・まとまり・コピー・ひな形・記録・書き出し（16項目）",
    "6段目: 動かし方の直し（14項目）",
    "6段目: 点検の直し（4項目）",
    "AppleScript の手順: {変数} は文字列で埋める・osascript で動かして結果を受ける・エラーで止まる",
    "マクロの条件: 前にあるアプリ・開いているアプリ・ウインドウの名前・ファイル・変数・時刻（日をまたぐものも）・曜日を見分ける",
    "マクロの流れ: 3回繰り返す（{回目}）・変数の1行ずつ（空の行を飛ばす・{行}）・変数の条件で分ける。手順の数に分かれ道を数えない",
    "マクロのそろうまで待つ: そろわなければ決めた秒数で止まり、そろっていればすぐ進む",
    "マクロのファイルを扱う: {変数} の場所にフォルダを作る（2回目は何もしない）・複製・移す・名前を変える。同じ名前があれば上書きせずに止まる。ないものは「見つからない」に",
    "マクロの3段目の手順: 条件・時刻・曜日・クリック・Chrome のタブ・繰り返し・ファイルを保存して読み直せる。足りない中身を見分ける",
    "マクロの画像を探す: 切り出した部分を位置どおりに見つける（少しの違いがあっても）。ない画像は見つけない。画面の大きさで2秒以内",
    "マクロの全部並べる: 3枚を2列の格子に、すき間 8 で並べる。画像のクリックは画像がないと中身が足りない",
    "マクロの動かし方: 時刻（毎日・毎週の曜日・毎月の日。月にない日は月末）と、動かす Mac の絞り込み",
    "マクロの動かし方: フォルダに新しく入ったものだけ数える・略語は打ち終えたときだけ（改行で切れる・消して打ち直せる・日本語の入力は変換前の文字が略語だけのとき）・名前で探す",
    "マクロの動かし方: 保存して読み直すと同じ。動かし方のない古い形も読める。足りない項目は初めの値",
    "マクロのウインドウを操作: 次の画面へ送るときの位置（左上は左上へ、入りきらなければ縮める、画面が1つなら動かさない）。Chrome へ渡す文字を引用符で包む",
};

std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // The walk takes an error_code, so a missing root gives an empty map and a failing step ends
    // the loop instead of throwing. Folders are entered with a marker, so even an empty folder
    // left behind shows up as a difference.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out[std::filesystem::relative(it->path(), root).string()] =
            it->is_regular_file() ? readFile(it->path()) : std::string("<folder>");
    return out;
}

// The links answer as a healthy program would and do nothing else. The quit link stores the exit
// code in the caller's variable instead of ending the process, so status has to outlive the run,
// and its being filled is the sign that the run is over.
SelfTest::RunnerLinks passing(std::optional<int>& status) {
    SelfTest::RunnerLinks l;
    l.trusted = [] { return true; };
    l.otherInstances = [] { return std::vector<std::int32_t>{}; };
    l.configureTap = [] { return true; };
    l.stopTap = [] {};
    l.buildAll = [] {};
    l.macroRun = []() -> Task<void> { co_return; };
    l.quit = [&status](int s) { status = s; };
    return l;
}

class SuitesBAreas : public SuiteFixture {
protected:
    SuitesBAreas() {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer hold once the variable changes.
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    ~SuitesBAreas() override {
        // A variable that was not set before is removed, not left as an empty string, since the
        // two mean different things to code that looks for a temporary folder.
        if (oldTmp) ::setenv("TMPDIR", oldTmp->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    void runWhole(const std::string& only) {
        // The area list has to be in the environment and the core and suites in the runner before
        // start() is called.
        d.services.env.set("VARNOK_SELFTEST_ONLY", only);
        runner = std::make_unique<SelfTest::Runner>(d.clock, d.services.env, d.simulated.memory, state, passing(status));
        runner->core = d.core.get();
        SelfTest::installSuites(*runner);
        runner->start();
        // The loop ends when the quit link fills status, or after 100000 steps of 0.05, which is
        // 5000 virtual seconds. A run that hangs therefore leaves status empty, and the callers'
        // comparison with 0 fails.
        for (int i = 0; i < 100000 && !status; ++i) d.clock.advance(0.05);
    }
    std::vector<std::string> suiteTitles() const {
        std::vector<std::string> out;
        for (const std::string& t : titles())
            if (!t.starts_with("メモリ: ")) out.push_back(t);
        return out;
    }
    std::vector<std::string> breakdownAreas() const {
        std::vector<std::string> out;
        // Only lines of the first round are read. The offset 4 is in bytes: three for the
        // character before the space and one for the space. With "place" the name starts at byte
        // 27 and the colon is at 32, so 32 - 23 - 4 gives its 5 letters.
        for (const std::string& l : runner->lines)
            if (l.starts_with("メモリの内訳 1周目 ")) out.push_back(l.substr(l.find("目 ") + 4, l.find(':') - l.find("目 ") - 4));
        return out;
    }

    TempFolder tmp{"varnok-suitesb-areas"};
    std::optional<std::string> oldTmp;
    std::optional<int> status;
};

TEST_F(SuitesBAreas, TheirTitlesInTableOrderEachPassingWithOneMemoryLineEach) {
    const auto before = filesUnder(d.root);
    // The areas are named in the reverse of the expected order, so the comparisons below show that
    // the order comes from the table and not from this list.
    runWhole("flow,applescript,stage6,trash,stepoption,place");
    ASSERT_EQ(status, 0) << readFile(d.root / "report.txt");
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(suiteTitles(), kAreaTitles);
    EXPECT_EQ(breakdownAreas(), (std::vector<std::string>{"place", "stepoption", "trash", "stage6", "applescript", "flow"}));
    auto after = filesUnder(d.root);
    // The run writes its report into the same root, so that one entry is taken out before the two
    // snapshots are compared.
    after.erase("report.txt");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(filesUnder(tmp.path()).empty());
    EXPECT_FALSE(*d.core->model().recording);
}

TEST_F(SuitesBAreas, ThePlatformsOwnAppleScriptRunsTheSuitesScripts) {
    runWhole("applescript");
    ASSERT_EQ(status, 0);
    // These are the sources the simulated host received, in order. The first shows a quote and a
    // backslash escaped inside the script's string, the second the deliberate error.
    EXPECT_EQ(d.desktop.scripts.sources,
              (std::vector<std::string>{"return \"a\\\"b\\\\c\" & \"!\"", "error \"わざと\""}));
}

// A desktop that runs no AppleScript: the area says so in one line and the run still passes.
TEST(SuitesBDesktop, WithoutAppleScriptTheAreaIsOneNotApplicableLineAndTheRunPasses) {
    SimulatedDesktop sim("varnok-suitesb-desktop");
    // The host is taken away before the core is built over the platform, so the core never sees
    // one.
    sim.platform.scripts = nullptr;
    Core::Options options;
    options.features.push_back(macroFeature());
    Core core(sim.platform, std::move(options));
    sim.services.env.set("VARNOK_SELFTEST", (sim.root / "report.txt").string());
    sim.services.env.set("VARNOK_SELFTEST_ONLY", "applescript");
    SelfTestState state;
    std::optional<int> status;
    SelfTest::Runner runner(sim.clock, sim.services.env, sim.simulated.memory, state, passing(status));
    runner.core = &core;
    SelfTest::installSuites(runner);
    runner.start();
    for (int i = 0; i < 100000 && !status; ++i) sim.clock.advance(0.05);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(runner.failed, 0);
    int notApplicable = 0;
    for (const std::string& l : runner.lines) {
        EXPECT_FALSE(l.starts_with("NG ")) << l;
        if (l.starts_with("対象外: ")) {
            ++notApplicable;
            EXPECT_EQ(l, "対象外: このデスクトップでは AppleScript を動かせません");
        }
    }
    EXPECT_EQ(notApplicable, 1);
}

} // namespace
} // namespace varnok::testing
