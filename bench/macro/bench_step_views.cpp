// The step editors at size, off-screen: one keystroke in a text step of a 300-step macro (100
// top-level repeats, each holding a condition that holds a text step) with the refresh that follows
// the change, showing that macro, and a drop and a duplicate in a 1,000-step tree. Run with
// --benchmark_repetitions to get medians.

#include "macro/StepChoices.h"
#include "macro/StepDrop.h"
#include "macro/views/StepCard.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFields.h"
#include "macro/views/StepListView.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace varnok;
using SK = MacroStep::Kind;

std::vector<MacroStep> deepMacro(int top) {
    std::vector<MacroStep> steps;
    for (int i = 0; i < top; ++i) {
        MacroStep text = MacroStep::make(SK::text);
        text.text = "手順の文字 " + std::to_string(i);
        MacroStep cond = MacroStep::make(SK::ifThen);
        cond.then = {text};
        MacroStep repeat = MacroStep::make(SK::repeatSteps);
        repeat.then = {cond};
        steps.push_back(std::move(repeat));
    }
    return steps;
}

// The editor's binding over a list of its own: a write refreshes the list, as the model's change does.
struct Editor {
    std::vector<MacroStep> steps;
    StepEditorServices services;
    // The editor scrolls its list, as the macro page does: only what shows is drawn.
    std::unique_ptr<QScrollArea> scroll;
    StepListView* list = nullptr;
    explicit Editor(std::vector<MacroStep> s) : steps(std::move(s)) {}
    StepListView& show() {
        StepListContext c;
        c.root = {[this] { return steps; },
                  [this](const std::vector<MacroStep>& v) {
                      steps = v;
                      list->refresh();
                  }};
        c.macro = Uuid::random();
        c.services = &services;
        scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        list = new StepListView(std::move(c));
        scroll->setWidget(list);
        scroll->resize(760, 800);
        scroll->show();
        QApplication::processEvents();
        return *list;
    }
};

void KeystrokeInAThreeHundredStepMacro(benchmark::State& state) {
    Editor e(deepMacro(100));
    StepListView& list = e.show();
    const Uuid deep = e.steps[50].then[0].then[0].id;
    // Step 50 lies below the view: its cards are made as scrolling to it would make them.
    for (const Uuid& id : {e.steps[50].id, e.steps[50].then[0].id, deep}) list.card(id)->buildFields();
    QApplication::processEvents();
    QPlainTextEdit* field = list.card(deep)->fields()->findChild<QPlainTextEdit*>();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        field->insertPlainText(QStringLiteral("a"));
        QApplication::processEvents();
    }
}
BENCHMARK(KeystrokeInAThreeHundredStepMacro)->Unit(benchmark::kMillisecond);

void ShowingAThreeHundredStepMacro(benchmark::State& state) {
    Editor e(deepMacro(100));
    for (auto _ : state) {
        e.scroll.reset();
        e.show();
        benchmark::DoNotOptimize(e.list->cards().size());
    }
    // The cards whose fields were made: those in view, not the whole macro.
    int made = 0;
    std::function<void(const StepListView&)> count = [&](const StepListView& l) {
        for (StepCard* c : l.cards())
            if (c->fields()) {
                ++made;
                for (StepListView* b : c->fields()->branches()) count(*b);
            }
    };
    count(*e.list);
    state.counters["cardsWithFields"] = made;
}
BENCHMARK(ShowingAThreeHundredStepMacro)->Unit(benchmark::kMillisecond);

std::vector<MacroStep> thousand() {
    std::vector<MacroStep> steps = deepMacro(250);   // 750 steps
    for (int i = 0; i < 250; ++i) steps.push_back(MacroStep::make(SK::wait));
    return steps;
}

void DropInAThousandStepTree(benchmark::State& state) {
    const std::vector<MacroStep> base = thousand();
    const std::vector<std::string> items{StepDrop::movePayload(base[10].id)};
    const StepSlot slot{base[200].then[0].id, 1};
    // The list the editor hands in is a copy of the macro's, as the drop target takes it.
    for (auto _ : state) {
        std::vector<MacroStep> root = base;
        benchmark::DoNotOptimize(StepDrop::apply(items, root, slot, std::nullopt));
    }
}
BENCHMARK(DropInAThousandStepTree)->Unit(benchmark::kMicrosecond);

void DuplicateInAThousandStepTree(benchmark::State& state) {
    const std::vector<MacroStep> base = thousand();
    const StepSlot slot{base[200].then[0].id, 0};
    const Uuid id = base[200].then[0].then[0].id;
    for (auto _ : state) {
        std::vector<MacroStep> root = base;
        benchmark::DoNotOptimize(StepChoices::duplicated(root, slot, id));
    }
}
BENCHMARK(DuplicateInAThousandStepTree)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// The part of showing that builds the cards, before anything is laid out or drawn.
void BuildingAThreeHundredStepMacro(benchmark::State& state) {
    using namespace varnok;
    std::vector<MacroStep> steps = deepMacro(100);
    StepEditorServices services;
    for (auto _ : state) {
        StepListContext c;
        c.root = {[&steps] { return steps; }, [](const std::vector<MacroStep>&) {}};
        c.services = &services;
        StepListView list(std::move(c));
        benchmark::DoNotOptimize(list.cards().size());
    }
}
BENCHMARK(BuildingAThreeHundredStepMacro)->Unit(benchmark::kMillisecond);
} // namespace
