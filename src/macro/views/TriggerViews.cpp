/*
 * Builds the panel that runs a macro by name, the services behind the trigger cards, and the
 * snapshot modes that draw both from sample data. feature() makes one shared Parts that holds the
 * live panel, the tasks it starts and a guard for them, and hands it to the plug as owner. A pick
 * in the panel starts a task in the scope of Parts, which first brings back the front application
 * and then passes the macro to the gate. The snapshot modes build their own panel or card list for
 * each picture, and grab it after the pending events have run.
 */
#include "macro/views/TriggerViews.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "base/L10n.h"
#include "look/Theme.h"
#include "macro/MacroCenter.h"
#include "macro/views/MacroFinder.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/MacroTriggerList.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/HostInfo.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace varnok::TriggerViews {

namespace {

// The state shared by the panel's callbacks and the tasks they start. It must stay at one address,
// since those callbacks and tasks hold plain references or pointers to it.
struct Parts {
    explicit Parts(Core& core) : core(core) {}
    ~Parts() {
        // The panel goes first because its run callback starts tasks in the scope: once it is
        // gone, no new pick can add a task after cancelAll().
        finder.reset();
        scope.cancelAll();
    }
    // Looked up afresh at each use instead of being stored, so callers get the gate of that
    // moment. Null when no gate function is linked or when the function gives null, and callers
    // must check for it.
    MacroCenter* gate() const {
        const auto& g = core.featureLinks().macroGate;
        return g ? g() : nullptr;
    }
    Core& core;
    std::unique_ptr<MacroFinder> finder;
    TaskScope scope;
    WeakGuard guard;
};

// The macro is taken by value because the coroutine goes on after the callback that started it has
// returned, when a reference to the panel's macro could be stale.
Task<void> restoreThenRun(Parts* parts, Macro macro, WeakGuard::Token alive) {
    co_await parts->core.restoreFront();
    // Parts may have been destroyed during the wait, so the token is checked before parts is
    // touched again. Moving this check below the gate lookup would read a dead object.
    if (!alive) co_return;
    if (MacroCenter* gate = parts->gate()) gate->run(macro, "名前で選ぶ", {}, {});
}

// The run callback keeps a reference to parts, so the panel must not outlive it. The source of
// macros is a parameter, which lets the live panel read the gate while a snapshot shows samples.
std::unique_ptr<MacroFinder> makeFinder(Parts& parts, std::function<std::vector<Macro>()> macros) {
    MacroFinder::Services s;
    s.scheduler = parts.core.platform().scheduler;
    s.macros = std::move(macros);
    // The token is taken here, while parts is known to exist, and travels with the task.
    s.run = [&parts](const Macro& m) { parts.scope.start(restoreThenRun(&parts, m, parts.guard.token())); };
    return std::make_unique<MacroFinder>(std::move(s));
}

// --- snapshots ------------------------------------------------------------------------------------

Macro named(std::string name, int steps) {
    Macro m = Macro::make(std::move(name));
    for (int i = 0; i < steps; ++i) m.steps.push_back(MacroStep::make(MacroStep::Kind::wait));
    return m;
}

std::vector<Macro> finderSample() {
    return {named("A社 - 月次提出フォーマット（一括）", 6), named("B社 - 月次提出フォーマット（一括）", 4), named("Test", 1)};
}

SnapshotMode finderMode(const char* name, Core& core, Parts& parts) {
    SnapshotMode m;
    m.name = name;
    // asked is the whole requested name, which can carry text to type: "finder:abc" types "abc",
    // since the prefix is 7 characters long. "finderempty" gives the panel no macros, and plain
    // "finder" shows the samples unfiltered.
    m.draw = [&core, &parts](const std::string& asked, std::function<void(int)> finish) {
        const bool empty = asked == "finderempty";
        auto finder = makeFinder(parts, [empty] { return empty ? std::vector<Macro>{} : finderSample(); });
        finder->show();
        if (asked.rfind("finder:", 0) == 0) finder->view()->type(asked.substr(7));
        // Lets the panel lay itself out and take in the typed text before it is grabbed.
        QApplication::processEvents();
        const QImage image = finder->panel()->grab().toImage();
        finder->close();
        finish(MacroSnapshots::save(core, image));
    };
    return m;
}

MacroTrigger make(MacroTrigger::Kind kind, std::function<void(MacroTrigger&)> f) {
    MacroTrigger t = MacroTrigger::make(kind, "");
    f(t);
    return t;
}

// One card for each case worth seeing: a trigger bound to this Mac through here, one bound to
// another Mac, an application with and without its details filled in, and kinds left at their
// defaults.
std::vector<MacroTrigger> cardSample(const std::string& here) {
    using K = MacroTrigger::Kind;
    return {
        make(K::time, [](auto& t) {
            t.repeatMode = MacroTrigger::Repeat::weekly;
            t.days = {2, 4, 6};
            t.time = "08:30";
        }),
        make(K::app, [](auto& t) {
            t.bundleID = "com.apple.mail";
            t.appName = "メール";
            t.appPath = "/System/Applications/Mail.app";
            t.event = MacroTrigger::AppEvent::activate;
        }),
        make(K::app, [&](auto& t) { t.mac = here; }),
        make(K::folder, [](auto& t) { t.path = "~/Downloads/受け取り"; }),
        make(K::start, [&](auto& t) { t.mac = here; }),
        make(K::wake, [](auto& t) { t.mac = "OTHER-MAC"; }),
        make(K::abbr, [](auto& t) { t.abbr = ";mon"; }),
        make(K::menubar, [](auto&) {}),
    };
}

SnapshotMode cardsMode(const char* name, Core& core) {
    SnapshotMode m;
    m.name = name;
    m.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        const platform::Platform& p = core.platform();
        const std::string here = p.host ? AppInfo::machineName(*p.host) : std::string();
        // Declared before frame, so it is destroyed after the list widget that is bound to it. A
        // name other than the two below leaves it empty and draws the list without cards.
        std::vector<MacroTrigger> triggers;
        if (asked == "triggers") triggers = cardSample(here);
        if (asked == "triggers:monthly")
            triggers = {make(MacroTrigger::Kind::time, [](auto& t) {
                t.repeatMode = MacroTrigger::Repeat::monthly;
                t.day = 31;
            })};
        Macro second = Macro::make("週次のまとめ");
        // Uses the same abbreviation as a card of the full sample, so that picture has two macros
        // sharing ";mon".
        second.triggers = {make(MacroTrigger::Kind::abbr, [](auto& t) { t.abbr = ";mon"; })};
        TriggerListServices s = listServices(core);
        // Replaces the names that came from the gate, so the picture does not depend on which Macs
        // are really known.
        s.knownMacs = {here, "スタジオの Mac"};
        QWidget frame;
        frame.setAttribute(Qt::WA_StyledBackground);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, Theme::ground.now());
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(20, 20, 20, 20);
        auto* list = new MacroTriggerList(Binding<std::vector<MacroTrigger>>::of(triggers), {second}, s, &frame);
        layout->addWidget(list);
        layout->addStretch(1);
        frame.setFixedWidth(640);
        frame.show();
        // The cards' texts are filled after they are made: their heights settle first.
        QApplication::processEvents();
        // Wrapped notes need the height for this width, which a size hint does not give.
        frame.setFixedHeight(frame.hasHeightForWidth() ? frame.heightForWidth(640) : frame.sizeHint().height());
        QApplication::processEvents();
        const QImage image = frame.grab().toImage();
        finish(MacroSnapshots::save(core, image));
    };
    return m;
}

} // namespace

TriggerListServices listServices(Core& core) {
    const platform::Platform& p = core.platform();
    TriggerListServices s;
    s.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    // Both the function and the gate it returns can be null; the list of known Macs then stays
    // empty.
    if (const auto& gate = core.featureLinks().macroGate; gate && gate()) s.knownMacs = gate()->knownMacs();
    s.home = p.files ? p.files->homeFolder().string() : std::string();
    s.files = p.fileInfo;
    // The chooser is looked up at the time of the click, not when the services are made. No
    // chooser and a cancelled choice both come back as none.
    s.chooseApp = [&core]() -> std::optional<TriggerApp> {
        AppChooser* chooser = core.modelLinks().appChooser;
        if (!chooser) return std::nullopt;
        const auto chosen = chooser->chooseApplication(L("選択"));
        if (!chosen) return std::nullopt;
        return TriggerApp{chosen->path, chosen->bundleID, chosen->name};
    };
    s.chooseFolder = [dialogs = p.dialogs]() -> std::optional<std::filesystem::path> {
        if (!dialogs) return std::nullopt;
        platform::OpenPanel panel;
        panel.chooseFiles = false;
        panel.chooseFolders = true;
        panel.multiple = false;
        const auto chosen = dialogs->open(panel);
        // An empty selection counts as a cancel, which also keeps front() from being called on an
        // empty list.
        if (!chosen || chosen->empty()) return std::nullopt;
        return chosen->front();
    };
    return s;
}

FeatureMaker feature() {
    FeatureMaker f;
    f.name = "trigger views";
    f.make = [](Core& core) {
        auto parts = std::make_shared<Parts>(core);
        // Captures a plain pointer: a shared one would make Parts own itself through its panel,
        // and it would never be freed.
        parts->finder = makeFinder(*parts, [p = parts.get()] {
            MacroCenter* gate = p->gate();
            return gate ? gate->macros().toVector() : std::vector<Macro>{};
        });
        FeaturePlug plug;
        plug.handoffs.macroFinder = parts->finder.get();
        plug.features.showMacroFinder = [finder = parts->finder.get()] { finder->show(); };
        for (const char* name : {"finder", "finder:", "finderempty"})
            plug.snapshotModes.push_back(finderMode(name, core, *parts));
        for (const char* name : {"triggers", "triggers:"}) plug.snapshotModes.push_back(cardsMode(name, core));
        // Keeps Parts alive for as long as the plug's owner is held. The handoff, the show
        // function and the panel's snapshot modes above all point into it without owning it.
        plug.owner = parts;
        return plug;
    };
    return f;
}

} // namespace varnok::TriggerViews
