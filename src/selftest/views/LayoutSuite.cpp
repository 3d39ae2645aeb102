// The backup's round trip writes and reads its JSON file form; this unit reaches it through the
// backup's header.
#include "selftest/views/LayoutSuite.h"

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "app/Engines.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/WindowWiring.h"
#include "backup/SettingsBackup.h"
#include "base/Files.h"
#include "key-controls/SourceKeyCapture.h"
#include "look/ModifierCombos.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroPaneRules.h"
#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "checks/SelfTest.h"
#include "remap/RemapKeyboardMath.h"
#include "remap/RemapRule.h"
#include "selftest/Runner.h"
#include "selftest/suites/SuiteHelpers.h"
#include "settings/KeyCombo.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace varnok::SelfTest {

namespace fs = std::filesystem;

namespace {

// fittingSize() uses only the width of a proposal, and only for widgets whose height depends on
// it. Heights are thus measured at a width of 1400, while the 10 here does not narrow the answer:
// the width comes from the minimum size hint.
constexpr QSize widthProposal{10, 760};
constexpr QSize heightProposal{1400, 10};
constexpr int macroHeightPaneWidth = 1100;
constexpr const char* kNoBackupScratch = "一時フォルダを作れませんでした（varnok-backup-test-）";

int whole(double v) { return static_cast<int>(v); }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : std::string()) + parts[i];
    return out;
}

// The window's choice: the first plug that offers the feature's page.
const FeaturePane* paneFor(const Core& core, Feature feature) {
    for (const FeaturePane& pane : core.panes())
        if (pane.feature == feature && pane.make) return &pane;
    return nullptr;
}

// A pane that takes its width from its own resizes (the macro page) is given the width the
// window would give it; a hidden widget gets its resize only when shown, so it is sent here.
// width 0: the pane as it is made.
std::unique_ptr<QWidget> makePane(const Core& core, AppModel& model, Feature feature, int width = 0) {
    const FeaturePane* pane = paneFor(core, feature);
    if (!pane) return nullptr;
    // make() hands over a bare pointer, owned from here on by the unique_ptr. The resize event
    // below is sent directly and not queued, so the pane has already handled its new width when it
    // is measured.
    std::unique_ptr<QWidget> widget(pane->make(model));
    if (widget && width > 0) {
        const QSize old = widget->size();
        widget->resize(width, int(ContentView::minHeight));
        QResizeEvent resized(widget->size(), old);
        QCoreApplication::sendEvent(widget.get(), &resized);
    }
    return widget;
}

// A plain widget of one fixed dimension in a centering layout: what the measure must see through.
std::unique_ptr<QWidget> control(std::optional<int> fixedWidth, std::optional<int> fixedHeight) {
    // Zero margins make the measured size equal the fixed one, so 700 in must read 700 out. The
    // inner widget is a child of outer and is deleted with it.
    auto outer = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(outer.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(outer.get());
    if (fixedWidth) inner->setFixedWidth(*fixedWidth);
    if (fixedHeight) inner->setFixedHeight(*fixedHeight);
    column->addWidget(inner, 0, Qt::AlignCenter);
    return outer;
}

ContentView::PaneFactory panesOf(const Core& core) {
    return [&core](Feature feature, ContentView& content) -> QWidget* {
        const FeaturePane* pane = paneFor(core, feature);
        return pane ? pane->make(content.model()) : nullptr;
    };
}

std::function<int()> clipboardCount(const Core& core) {
    return [&core] { return core.modelLinks().clipboard ? core.modelLinks().clipboard->count() : 0; };
}

// The pane sizes; a view whose platform service is missing reads "なし" and fails its line.
void paneSizeChecks(Runner& runner, Core& core, AppModel& model) {
    const platform::Platform& p = core.platform();
    Engines& engines = core.engines();
    // Single panes and the sidebar have to fit in 28 less than the window's least height; the
    // whole content further down is held to the least height itself.
    const int heightLimit = whole(ContentView::minHeight) - 28;

    std::map<Feature, int> widths, heights;
    // The macro pane is measured twice, as it follows its resizes: here for the width at its
    // declared minimum, below for the height at 1100. A feature whose pane cannot be made gets no
    // entry, and the width check reports that as a failure.
    for (auto [feature, raw] : EnumCases<Feature>::cases) {
        std::unique_ptr<QWidget> pane =
            makePane(core, model, feature, feature == Feature::macro ? whole(minPaneWidth(feature)) : 0);
        if (!pane) continue;
        const QSize wide = fittingSize(*pane, widthProposal);
        widths[feature] = wide.width();
        if (feature != Feature::macro) heights[feature] = fittingSize(*pane, heightProposal).height();
    }
    if (auto pane = makePane(core, model, Feature::macro, macroHeightPaneWidth))
        heights[Feature::macro] = fittingSize(*pane, heightProposal).height();

    {
        std::vector<std::string> items, tooWide, missing;
        for (auto [feature, raw] : EnumCases<Feature>::cases) {
            const int declared = whole(minPaneWidth(feature));
            const auto found = widths.find(feature);
            if (found == widths.end()) {
                missing.emplace_back(raw);
                items.push_back(std::string(raw) + " なし/" + std::to_string(declared));
                continue;
            }
            items.push_back(std::string(raw) + " " + std::to_string(found->second) + "/" + std::to_string(declared));
            if (found->second > minPaneWidth(feature)) tooWide.emplace_back(raw);
        }
        std::string detail;
        if (!tooWide.empty()) detail += "超えた: " + joined(tooWide, "・") + "\u3000";
        if (!missing.empty()) detail += "画面がない: " + joined(missing, "・") + "\u3000";
        detail += joined(items, "・");
        runner.record("どの画面も、窓をいちばん狭くしても切れない（中身の最小の幅 ≦ 決めた幅）", tooWide.empty() && missing.empty(),
                      detail);
    }

    {
        std::vector<std::string> items;
        bool ok = true;
        // A height is judged only for the features named here, in this order in the message, while
        // the width check walks the enum itself. A new feature needs an entry here to be judged by
        // height.
        constexpr std::array<Feature, 8> order{Feature::launcher, Feature::swap,   Feature::remap,   Feature::palette,
                                               Feature::macro,    Feature::window, Feature::present, Feature::clipboard};
        for (Feature feature : order) {
            const std::string raw(caseName(feature));
            const auto found = heights.find(feature);
            if (found == heights.end()) {
                ok = false;
                items.push_back(raw + " なし");
                continue;
            }
            ok = ok && found->second <= heightLimit;
            items.push_back(raw + " " + std::to_string(found->second));
        }
        // Sidebar and content take these services by dereferenced pointer, so they are built only
        // when all four are there. An absent one fails the check instead of passing it over.
        const bool services = p.defaults && p.permissions && p.workspace && p.bundle;
        if (services) {
            FeatureSidebar sidebar({model, engines.prefs, engines.switches, *p.defaults, clipboardCount(core), {}, {}}, false);
            const int h = fittingSize(sidebar, heightProposal).height();
            ok = ok && h <= heightLimit;
            items.push_back("左の一覧 " + std::to_string(h));
        } else {
            ok = false;
            items.push_back("左の一覧 なし");
        }
        std::string whole_ = "全体 なし";
        if (services) {
            ContentView content({model, engines.prefs, engines.switches, *p.defaults, *p.permissions, *p.workspace,
                                 AppInfo::name(*p.bundle), {}, clipboardCount(core), panesOf(core), {}});
            const int v = fittingSize(content, heightProposal).height();
            ok = ok && v <= ContentView::minHeight;
            whole_ = "全体 " + std::to_string(v);
        } else {
            ok = false;
        }
        runner.record("どの画面も、窓をいちばん低くしても上が切れない（中身の最小の高さ ≦ " + std::to_string(heightLimit) + "）", ok,
                      joined(items, "・") + "・" + whole_ + "/" + std::to_string(whole(ContentView::minHeight)));
    }

    {
        // Positive controls for the two checks above: content of 700 must measure above the height
        // limit, and content of 1000 above the macro pane's minimum width. A fittingSize() that
        // read too little would let oversized panes pass unnoticed.
        auto tall = control(std::nullopt, 700);
        const int h = fittingSize(*tall, heightProposal).height();
        runner.record("高さを測る道具が、高すぎる中身を拾える（陽性対照）", heightLimit < h);
    }
    {
        auto wide = control(1000, std::nullopt);
        const int w = fittingSize(*wide, widthProposal).width();
        runner.record("幅を測る道具が、広すぎる中身を拾える（陽性対照）", minPaneWidth(Feature::macro) < w, std::to_string(w));
    }
    runner.record("窓の最小の幅＝たたんだ左の一覧＋いちばん広い画面",
                  ContentView::minWidth() == ContentView::sidebarFolded + minPaneWidth(Feature::macro),
                  std::to_string(whole(ContentView::minWidth())));
}

platform::Event keyEvent(platform::EventType type, std::int64_t code) {
    platform::Event e;
    e.type = type;
    e.keyCode = code;
    return e;
}

std::string codeText(const std::optional<std::uint32_t>& code) { return code ? std::to_string(*code) : "nil"; }

// Looks at what the callback got, whether the capture still listens, and the model's recording
// flag. One capture serves all the cases, so code and mods are cleared between them; a value left
// over would look like a fresh result. The codes are macOS virtual keys: 105 is F13, 53 escape, 57
// caps lock and 0 the letter A.
void captureChecks(Runner& runner, Core& core, AppModel& model) {
    using platform::EventType;
    // Fed by hand, never through a monitor: no real key reaches it.
    SourceKeyCapture capture(core.paneServices(), nullptr, &core.engines().caps);
    const SourceKeyCapture::Hyper none{std::optional<std::int64_t>()};
    const SourceKeyCapture::Hyper caps{std::optional<std::int64_t>(57)};
    std::optional<std::uint32_t> code;
    std::uint64_t mods = 0;
    auto codeOnly = [&code](const SourceKeyCapture::Result& r) { code = r.code; };
    auto codeAndMods = [&code, &mods](const SourceKeyCapture::Result& r) {
        code = r.code;
        mods = r.mods;
    };
    auto feed = [&capture](EventType type, std::int64_t key) {
        platform::Event e = keyEvent(type, key);
        capture.feed(e);
    };

    capture.start(false, none, codeOnly);
    const bool recordingAtStart = *model.recording;
    feed(EventType::keyDown, 105);
    feed(EventType::keyUp, 105);
    const bool first = code == 105u && !*capture.listening && recordingAtStart && !*model.recording;
    code.reset();

    capture.start(false, none, codeOnly);
    feed(EventType::keyDown, 53);
    feed(EventType::keyUp, 53);
    // Escape ends the capture without calling back, so code is still empty from the reset.
    const bool esc = !code && !*capture.listening && !*model.recording;
    const std::string escDetail = "受けた " + codeText(code) + "・待ち " + boolText(*capture.listening) + "・記録中 " +
                                  boolText(*model.recording);
    capture.stop();

    capture.start(false, caps, codeAndMods);
    // With caps lock as the hyper key its press delivers nothing yet; the next key decides. A then
    // arrives with the four left-hand modifiers. Its code is 0, so it is the empty optional, not
    // 0, that means no key.
    feed(EventType::keyDown, 57);
    feed(EventType::keyDown, 0);
    const std::optional<std::uint32_t> comboCode = code;
    const std::uint64_t comboMods = mods;
    const bool combination = code == 0u && mods == (SideMod::lctrl | SideMod::lopt | SideMod::lshift | SideMod::lcmd);
    code.reset();
    mods = 0;

    capture.start(false, caps, codeAndMods);
    feed(EventType::keyDown, 57);
    // Released with no other key in between, caps lock counts as itself, without modifiers.
    feed(EventType::keyUp, 57);
    const bool alone = code == 57u && mods == 0;
    code.reset();
    mods = 0;

    capture.start(false, none, codeAndMods);
    // Without a hyper key there is nothing to wait for: the press alone delivers, and no release
    // is fed.
    feed(EventType::keyDown, 57);
    const bool noHyper = code == 57u;
    capture.stop();

    runner.record("その場でキーを受ける: 押したキーを受けて終わる。esc ではやめる（陽性対照）", first && esc,
                  "最初 " + boolText(first) + "・esc " + escDetail);
    runner.record("その場でキーを受ける: ハイパーキー＋A は ⌃⌥⇧⌘A、単独なら caps lock（ハイパーでなければすぐ caps lock）",
                  combination && alone && noHyper,
                  "組み合わせ " + codeText(comboCode) + " " + SideMod::plainText(comboMods) + "・単独 " + boolText(alone) +
                      "・ハイパーなし " + boolText(noHyper));
}

// A main menu that is absent or of another type makes the cast give null, and the check fails.
void menuCheck(Runner& runner) {
    const auto* menus = runner.core ? dynamic_cast<const WindowMenus*>(runner.core->shellLinks().mainMenu) : nullptr;
    const auto item = menus ? menus->sidebarFoldItem() : std::nullopt;
    // On macOS Qt's CTRL is the command key and META the control key, so this is ⌃⌘S. Comparing
    // parsed sequences makes the order in which the modifiers are spelled irrelevant.
    const bool ok = item && QKeySequence::fromString(QString::fromStdString(item->shortcut), QKeySequence::PortableText) ==
                               QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S);
    runner.record("表示のメニューに「機能の一覧をたたむ・表示」（⌃⌘S）がある", ok, item ? item->title : std::string("なし"));
}

// A listing that breaks off gives an empty result, so the caller does not judge half a folder.
// Directory order is unspecified, so the names are sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path().filename().string());
    if (ec) out.clear();
    std::sort(out.begin(), out.end());
    return out;
}

// Three checks recorded as one line: the settings survive encode and decode, a file of another
// application is refused by an exception, and pruning keeps ten backups. Standard exceptions from
// these calls are caught, so a failure there becomes a failed line instead of ending the run.
void backupCheck(Runner& runner) {
    SettingsBackup::Content content;
    content.version = std::string(AppInfo::version);
    if (runner.core && runner.core->platform().scheduler) content.madeAt = runner.core->platform().scheduler->now();
    content.rules = {RemapRule::make(true, 37, 0, RemapTrigger::press)};
    content.macros = {Macro::make("控えの試し")};
    content.images = {{"a.png", std::string("\x01\x02\x03", 3)}};
    content.mac = "TEST";

    std::optional<SettingsBackup::Content> decoded;
    try {
        decoded = SettingsBackup::decode(SettingsBackup::encode(content));
    } catch (const std::exception&) {
    }
    bool foreignThrew = false;
    try {
        SettingsBackup::decode(R"({"app":"ほか"})");
    } catch (const std::exception&) {
        foreignThrew = true;
    }

    const std::optional<fs::path> folder = makePrivateFolder("varnok-backup-test-");
    std::vector<std::string> left;
    if (folder) {
        // Twelve empty files, 0000 to 0011, whose names and writing order rise together. Pruned to
        // ten, 0000 and 0001 go and 0002 sorts first. A file that could not be written shows up in
        // the count.
        for (int i = 0; i < 12; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%04d", i);
            try {
                writeFileAtomically(*folder / ("読み込む前 2026" + std::string(number) + "." + SettingsBackup::ext), "");
            } catch (const std::exception&) {
            }
        }
        SettingsBackup::prune(*folder, [](const fs::path& path) { removeFile(path); });
        left = namesIn(*folder);
        removeFile(*folder);
    }

    // Without decoded settings this iterator belongs to no map, and comparing it would be
    // undefined; same tests decoded first and so does not reach it.
    const auto image = decoded ? decoded->images.find("a.png") : std::map<std::string, std::string>::const_iterator();
    const bool same = decoded && !decoded->macros.empty() && decoded->macros.front().name == "控えの試し" &&
                      !decoded->rules.empty() && decoded->rules.front().fromCode == 37 && image != decoded->images.end() &&
                      image->second == std::string("\x01\x02\x03", 3) && decoded->mac == "TEST";
    const bool pruned = left.size() == 10 && left.front().find("0002") != std::string::npos;
    std::string detail = "残り " + std::to_string(left.size()) + "個 " + (left.empty() ? std::string() : left.front());
    if (!folder) detail += "・" + std::string(kNoBackupScratch);
    runner.record("設定を書き出して読むと同じ中身。ほかのファイルは読まない。控えは新しい10個だけ残す",
                  same && foreignThrew && pruned, detail);
}

// The first two names lose the dash after an emoji; the other three must come out unchanged, among
// them two with the same dash after a word.
void listNameCheck(Runner& runner) {
    const std::array<std::pair<const char*, const char*>, 5> cases{{
        {"💼 - Jobcan", "💼 Jobcan"},
        {"✈ - JAL", "✈ JAL"},
        {"A社 - 月次", "A社 - 月次"},
        {"Create Link - Plain text", "Create Link - Plain text"},
        {"今年", "今年"},
    }};
    std::vector<std::string> got;
    bool ok = true;
    for (const auto& [name, shown] : cases) {
        got.push_back(MacroLibrary::listName(name));
        ok = ok && got.back() == shown;
    }
    runner.record("一覧の名前は、絵文字のあとの「 - 」だけ省く", ok, joined(got, " / "));
}

} // namespace

// Polishing comes first because the style can change the hints. A widget may have no minimum hint
// and give -1, which is raised to 0, as is a negative height. A fixed width of 1000 still measures
// 1000 under a proposal of 10, which is what lets the width check find content that is too wide.
QSize fittingSize(QWidget& widget, QSize proposal) {
    widget.ensurePolished();
    const QSize least = widget.minimumSizeHint().expandedTo(QSize(0, 0));
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(proposal.width()) : least.height();
    return {least.width(), std::max(height, 0)};
}

// Without a model the pane checks are replaced by one failed line and the key capture is passed
// over; the other checks still run.
void layoutTests(Runner& runner) {
    Core* core = runner.core;
    AppModel* model = core && core->hasModel() ? &core->model() : nullptr;
    if (model) paneSizeChecks(runner, *core, *model);
    else runner.record("どの画面も、窓をいちばん狭くしても切れない", false, std::string("モデルを取れませんでした"));

    // Reckoned before the files are touched, recorded last.
    const std::vector<std::uint32_t> plain = ModifierCombos::options({});
    // The mask 0x100 alone is already one of the sixteen, so only the one with fn may be added,
    // and it has to come last.
    const std::vector<std::uint32_t> withFn =
        ModifierCombos::options({{KeyCombo::fn | 0x100, 2}, {0x100, 4}});

    if (model) captureChecks(runner, *core, *model);

    // One value below the range, one above and one inside: 100 gives 220, 999 gives 480, 300
    // stays.
    const bool clamped = MacroPaneRules::clamp(100, MacroPaneRules::minListWidth, MacroPaneRules::maxListWidth) == 220 &&
                         MacroPaneRules::clamp(999, MacroPaneRules::minListWidth, MacroPaneRules::maxListWidth) == 480 &&
                         MacroPaneRules::clamp(300, MacroPaneRules::minListWidth, MacroPaneRules::maxListWidth) == 300;
    runner.record("一覧の幅は 220〜480 に収める（はみ出す値は端にそろえる）", clamped, std::string());

    menuCheck(runner);
    backupCheck(runner);
    listNameCheck(runner);

    // Four modifiers give 2 to the power of 4 = 16 masks, from none to all four. The set shows
    // that no mask appears twice, which the size alone would not.
    const std::set<std::uint32_t> distinct(plain.begin(), plain.end());
    const bool combos = plain.size() == 16 && distinct.size() == 16 && plain.front() == 0 &&
                        plain.back() == KeyCombo::hyper && withFn.size() == 17 &&
                        withFn.back() == (KeyCombo::fn | 0x100);
    std::vector<std::string> labels;
    for (std::uint32_t mask : plain) labels.push_back(RemapKeyboardMath::label(mask));
    runner.record("修飾キーの組み合わせを全部並べる（なし＋15通り、fn つきは後ろに足す）", combos, joined(labels, " "));
}

namespace {
// layoutTests() is an ordinary function; the co_return turns this wrapper into a Task, which the
// area's callback returns.
Task<void> runLayout(Runner& runner) {
    layoutTests(runner);
    co_return;
}
} // namespace

// The callback keeps a reference to the runner, so the runner must outlive it. Without a core the
// area is not registered.
void installLayout(Runner& runner) {
    if (!runner.core) return;
    runner.setArea("layout", [&runner] { return runLayout(runner); });
}

} // namespace varnok::SelfTest
