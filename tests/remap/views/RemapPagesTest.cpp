#include "base/Files.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/ActionButton.h"
#include "request-controls/AddSettingButton.h"
#include "look/ThemeLabel.h"
#include "platform/KeyCodes.h"
#include "platform/UserDefaults.h"
#include "remap/views/RemapEditSheet.h"
#include "remap/views/RemapGroupList.h"
#include "remap/views/RemapPane.h"
#include "remap/views/RemapRuleList.h"
#include "remap/views/RuleTexts.h"
#include "store/Store.h"

#include "RemapViewsFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace varnok::testing {
namespace {

using RemapPagesTest = RemapViewsFixture;

std::vector<RemapGroup> groupsOf(const RemapGroupList& list) {
    std::vector<RemapGroup> out;
    for (const RemapGroupRow* r : list.rows()) out.push_back(r->group());
    return out;
}

TEST_F(RemapPagesTest, GroupsTitlesCountsAndTheRemoval) {
    RemapRule outside = textRule(1, {"com.apple.Terminal"}, AppScope::except);
    RemapRule gone = textRule(2, {"com.x"});
    gone.appNames["com.x"] = "Xcode";
    model.rules.set({textRule(0), gone, textRule(3, {"com.x", "com.apple.Safari"}), outside, textRule(4, {}, AppScope::only)});
    RemapGroupList list(views(), RemapSection::shortcut);
    // An "only" rule without applications counts as everywhere and makes no group.
    EXPECT_EQ(groupsOf(list), (std::vector<RemapGroup>{RemapGroup::all(), RemapGroup::everywhere(),
                                                        RemapGroup::app("com.apple.Safari"), RemapGroup::app("com.x"),
                                                        RemapGroup::other()}));
    std::vector<std::string> titles, counts;
    for (const RemapGroupRow* r : list.rows()) {
        titles.push_back(r->title());
        counts.push_back(r->countText());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"すべての割り当て", "すべてのアプリで効く", "Safari", "Xcode", "指定したアプリ以外"}));
    EXPECT_EQ(counts, (std::vector<std::string>{"5", "2", "1", "2", "1"}));
    const RemapGroupRow* x = list.rows()[3];
    EXPECT_TRUE(x->missing());
    EXPECT_EQ(x->accessibleName().toStdString(), "Xcode、2件、この Mac にありません");
    EXPECT_TRUE(list.rows()[0]->selected());

    // A search changes the counts, not the labels; the clear button shows from the first character.
    EXPECT_TRUE(list.clearButton()->isHidden());
    QTest::keyClicks(list.searchField(), "Xc");
    EXPECT_EQ(model.remapSearch.get(), "Xc");
    EXPECT_FALSE(list.clearButton()->isHidden());
    EXPECT_EQ(list.rows()[0]->countText(), "1");
    EXPECT_EQ(list.rows()[0]->accessibleName().toStdString(), "すべての割り当て、5件");
    list.clearButton()->click();
    EXPECT_EQ(model.remapSearch.get(), "");
    EXPECT_EQ(list.searchField()->text().toStdString(), "");

    // Clicking selects; a group whose rules are all off reads in the secondary colour even then.
    list.rows()[3]->click();
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::app("com.x"));
    model.rules.modify([](auto& rules) { rules[1].enabled = rules[2].enabled = false; });
    const RemapGroupRow* off = list.rows()[3];
    EXPECT_TRUE(off->selected());
    EXPECT_EQ(off->titleColor(), Theme::sub);

    // Only an application's group has the removal; the alert counts the rules of both pages.
    QMenu none, menu;
    list.rows()[4]->fillMenu(none);
    EXPECT_TRUE(none.isEmpty());
    model.rules.modify([](auto& rules) { rules.push_back(keyRule(5, 0, {"com.x"})); });
    EXPECT_EQ(list.removeTitle("com.x"), "「Xcode」の割り当てをすべて削除しますか？");
    EXPECT_EQ(list.removeMessage("com.x"),
              "3件の割り当てから、このアプリを外します。ほかのアプリにも効く割り当ては、このアプリだけを外して残します。この操作は取り消せません。");
    dialogs.buttonAnswers = {1};
    list.confirmRemove("com.x");
    EXPECT_EQ(model.rules.get().size(), 6u);
    list.rows()[3]->fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text().toStdString(), "このアプリの割り当てをすべて削除…");
    menu.actions()[0]->trigger();   // answered with the default button, 削除
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1].buttons, (std::vector<std::string>{"削除", "キャンセル"}));
    // The two-application rule keeps Safari; the excluding rule stays; the group falls back to all.
    EXPECT_EQ(model.rules.get().size(), 4u);
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::all());
    EXPECT_EQ(groupsOf(list).size(), 4u);
}

TEST_F(RemapPagesTest, TheAddButtonAndItsOpenPanel) {
    model.rules.set({keyRule(0, 0, {"com.apple.mail"})});
    RemapGroupList list(views(), RemapSection::shortcut);
    dialogs.openAnswers = {std::vector<std::filesystem::path>{"/Applications/Safari.app"},
                           std::vector<std::filesystem::path>{"/System/Applications/Mail.app"}};
    list.addButton()->click();
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].prompt, "選択");
    EXPECT_EQ(dialogs.panels[0].folder, "/Applications");
    EXPECT_EQ(dialogs.panels[0].extensions, std::vector<std::string>{"app"});
    EXPECT_FALSE(dialogs.panels[0].chooseFolders);
    ASSERT_TRUE(model.editingRule.get());
    EXPECT_EQ(model.editingRule.get()->apps, std::vector<std::string>{"com.apple.Safari"});
    EXPECT_EQ(model.editingRule.get()->appNames.at("com.apple.Safari"), "Safari");
    model.editingRule.set(std::nullopt);
    // Mail has rules only on the swap page: the model selects it, the remap page keeps all.
    list.addButton()->click();
    EXPECT_FALSE(model.editingRule.get());
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::app("com.apple.mail"));
    EXPECT_TRUE(list.rows()[0]->selected());
}

std::vector<std::string> fromTexts(const RemapRuleList& list) {
    std::vector<std::string> out;
    for (const auto& r : list.rows()) out.push_back(r.from->text());
    return out;
}

TEST_F(RemapPagesTest, TheRuleListPartsRowsAndChanges) {
    RuleTexts texts(model);
    std::vector<RemapRule> rules{textRule(0), textRule(1, {"com.apple.Safari"}), textRule(2, {"com.apple.mail"}),
                                 textRule(3, {"com.apple.Terminal"}, AppScope::except)};
    const std::uint32_t digits[] = {18, 19, 20, 21, 23, 22};
    for (int i = 0; i < 6; ++i) rules.push_back(headingRule(digits[i], i + 1));
    rules.back().enabled = false;
    model.rules.set(rules);
    RemapRuleList list(views(), texts, RemapSection::shortcut);
    EXPECT_EQ(list.title(), "すべての割り当て");
    EXPECT_EQ(list.countText(), "10件");
    EXPECT_EQ(list.bulkSwitch(), nullptr);
    // everywhere, the two applications by name (Safari, メール), other.
    ASSERT_EQ(list.parts().size(), 4u);
    EXPECT_EQ(list.parts()[0].group, RemapGroup::everywhere());
    EXPECT_EQ(list.parts()[1].group, RemapGroup::app("com.apple.Safari"));
    EXPECT_EQ(list.parts()[3].group, RemapGroup::other());
    EXPECT_EQ(list.parts()[0].count, 7u);
    EXPECT_EQ(list.partHeaders()[0]->accessibleName().toStdString(), "すべてのアプリで効く、7件");
    // The run is one row, drawn off; its checkbox turns all six on in one assignment.
    std::size_t runAt = 0;
    while (runAt < list.rows().size() && list.rows()[runAt].row.kind != RemapRow::Kind::headings) ++runAt;
    ASSERT_LT(runAt, list.rows().size());
    const auto& run = list.rows()[runAt];
    EXPECT_EQ(run.from->text(), "⌥⌘1〜6");
    EXPECT_EQ(run.to->text(), "Markdown の見出し（1〜6）");
    EXPECT_FALSE(run.check->isChecked());
    EXPECT_EQ(run.to->color(), Theme::sub);
    // Only the part of "other" draws conditions.
    EXPECT_EQ(list.rows()[2].row.rules.front().apps, std::vector<std::string>{"com.apple.Safari"});
    EXPECT_EQ(list.rows()[2].condition, nullptr);
    ASSERT_NE(list.rows()[4].condition, nullptr);
    EXPECT_EQ(list.rows()[4].condition->text(), "ターミナル 以外");
    int sets = 0;
    auto counted = model.rules.observe([&sets] { ++sets; });
    list.rows()[runAt].check->click();
    EXPECT_EQ(sets, 1);
    EXPECT_TRUE(model.rules.get().back().enabled);

    // The run's menu edits each digit and deletes all six after the question.
    QMenu menu;
    list.fillMenu(menu, runAt);
    ASSERT_EQ(menu.actions().size(), 8);
    EXPECT_EQ(menu.actions()[0]->text().toStdString(), "⌥⌘1 を編集…");
    EXPECT_EQ(menu.actions()[7]->text().toStdString(), "6件をまとめて削除…");
    dialogs.buttonAnswers = {1};
    menu.actions()[7]->trigger();
    EXPECT_EQ(dialogs.alerts.back().title, "6件の割り当てを削除しますか？");
    EXPECT_EQ(model.rules.get().size(), 10u);
    menu.actions()[7]->trigger();
    EXPECT_EQ(dialogs.alerts.back().text, "この操作は取り消せません。共有フォルダに置いているときは、ほかの Mac からも削除されます。");
    EXPECT_EQ(model.rules.get().size(), 4u);
    EXPECT_EQ(sets, 2);

    // A search that matches one application's rules only falls back to the flat list.
    model.remapSearch.set("Safari");
    EXPECT_TRUE(list.parts().empty());
    EXPECT_EQ(list.rows().size(), 1u);
    model.remapSearch.set("zzz");
    EXPECT_EQ(list.emptyMessage(), "「zzz」に当たる割り当てはありません");
    model.remapSearch.set("");

    // A part header selects its group, which gets the bulk switch and no conditions.
    list.partHeaders()[1]->click();
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::app("com.apple.Safari"));
    EXPECT_EQ(list.title(), "Safari");
    ASSERT_NE(list.bulkSwitch(), nullptr);
    EXPECT_TRUE(list.bulkSwitch()->isChecked());
    list.bulkSwitch()->click();
    EXPECT_FALSE(model.rules.get()[1].enabled);
    EXPECT_FALSE(list.bulkSwitch()->isChecked());

    // Single rules: edit, and delete asked with the one-rule title.
    QMenu one;
    list.fillMenu(one, 0);
    ASSERT_EQ(one.actions().size(), 2);
    one.actions()[0]->trigger();
    ASSERT_TRUE(model.editingRule.get());
    EXPECT_EQ(model.editingRule.get()->id, model.rules.get()[1].id);
    one.actions()[1]->trigger();
    EXPECT_EQ(dialogs.alerts.back().title, "この割り当てを削除しますか？");
    // Its group went with its last rule: the list shows all rules again, the model unchanged.
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::app("com.apple.Safari"));
    EXPECT_EQ(list.title(), "すべての割り当て");
    EXPECT_EQ(list.rows().size(), 3u);
}

TEST_F(RemapPagesTest, TheSourceIsNeverCutAndTheConditionSitsOnTheTargetsBaseline) {
    RuleTexts texts(model);
    RemapRule four = keyRule(2, SideMod::lctrl | SideMod::lopt | SideMod::lshift | SideMod::lcmd,
                             {"com.apple.Terminal"}, AppScope::except);
    four.target = RemapTarget::make(RemapTargetKind::text);
    four.target.text = "長い文字をまとめて入れる割り当て";
    model.rules.set({four, textRule(0)});
    model.remapGroup.set(RemapGroup::other());
    RemapRuleList list(views(), texts, RemapSection::shortcut);
    for (int width : {520, 1000}) {
        SCOPED_TRACE(width);
        list.resize(width, 500);
        list.show();
        QCoreApplication::processEvents();
        const auto& row = list.rows().front();
        ASSERT_NE(row.condition, nullptr);
        // Every line of the source fits its cell, and the lines hold the whole text.
        const QFontMetricsF body(row.from->font());
        const double room = row.from->contentsRect().width();
        QString all;
        const QStringList lines = row.from->linesAt(room);
        for (const QString& line : lines) {
            EXPECT_LE(body.horizontalAdvance(line.trimmed()), room + 0.5) << line.toStdString();
            all += line;
        }
        EXPECT_EQ(all, row.from->QLabel::text());
        EXPECT_GE(row.from->height(), row.from->heightForWidth(row.from->width()));
        if (width == 1000) {
            EXPECT_EQ(lines.size(), 1) << "one line where there is room";
        }
        auto baseline = [&](ThemeLabel* label) {
            return label->mapTo(&list, QPoint()).y() + label->contentsRect().top() + QFontMetrics(label->font()).ascent();
        };
        // Where the condition has no room beside the wrapped target, it goes under it.
        if (row.condition->mapTo(&list, QPoint()).x() > row.to->mapTo(&list, QPoint()).x()) {
            EXPECT_NEAR(baseline(row.condition), baseline(row.to), 1);
        } else {
            EXPECT_GE(row.condition->mapTo(&list, QPoint()).y(), row.to->mapTo(&list, QPoint(0, row.to->height())).y());
        }
        if (width == 1000) {
            EXPECT_GT(row.condition->x(), row.to->x()) << "beside the target where there is room";
        }
    }
}

// In the 1100 window with the sidebar open (the page beside it 850 wide), the sources keep their
// least width and wrap, and the targets take the rest of the row; at the page's least width the
// sources give way below theirs rather than any cell lying over another.
TEST_F(RemapPagesTest, TheTargetsTakeTheRowsRestBesideTheSources) {
    const std::uint64_t four = SideMod::lctrl | SideMod::lopt | SideMod::lshift | SideMod::lcmd;
    RemapRule text = keyRule(2, four);
    text.target = RemapTarget::make(RemapTargetKind::text);
    text.target.text = "よろしくお願いします。";
    RemapRule menu = keyRule(3, four);
    menu.target = RemapTarget::make(RemapTargetKind::menu);
    menu.target.menu = {"フォーマット", "フォント", "太字"};
    model.rules.set({text, menu});
    RemapPane page(views(), RemapSection::shortcut);
    page.resize(850, 700);
    page.show();
    QCoreApplication::processEvents();
    auto* list = dynamic_cast<RemapRuleList*>(page.ruleView());
    ASSERT_NE(list, nullptr);
    const auto& rows = list->rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.to->text());
        EXPECT_EQ(row.from->width(), 130) << "the least width, wrapping";
        // The target's cell reaches the warning's column: nothing of the row is left unused.
        QWidget* cell = row.to->parentWidget();
        const int edge = row.edit->parentWidget()->x() - 14 - 16 - 14;
        EXPECT_EQ(cell->x() + cell->width(), edge);
    }
    auto lines = [](ThemeLabel* label) { return label->linesAt(label->contentsRect().width()).size(); };
    EXPECT_EQ(rows[0].to->text(), "「よろしくお願いします。」を入力");
    EXPECT_EQ(lines(rows[0].to), 2u);
    EXPECT_EQ(rows[1].to->text(), "メニューの「フォーマット」の「フォント」の「太字」");
    EXPECT_LE(lines(rows[1].to), 4u);

    page.resize(730, 700);
    QCoreApplication::processEvents();
    for (const auto& row : list->rows()) {
        SCOPED_TRACE(row.to->text());
        QWidget* rowWidget = row.to->parentWidget()->parentWidget();
        std::vector<QRect> cells;
        for (QWidget* cell : {static_cast<QWidget*>(row.check->parentWidget()), static_cast<QWidget*>(row.from),
                              static_cast<QWidget*>(row.trigger), row.to->parentWidget(), row.edit->parentWidget()}) {
            EXPECT_EQ(cell->parentWidget(), rowWidget);
            cells.push_back(cell->geometry());
        }
        for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_GT(cells[i].left(), cells[i - 1].right()) << i;
        EXPECT_LE(cells.back().right(), rowWidget->width());
        EXPECT_GE(row.to->width(), QFontMetrics(row.to->font()).horizontalAdvance(QString(6, QChar(0x3042))));
        EXPECT_GE(row.from->height(), row.from->heightForWidth(row.from->width()));
    }
}

// A condition keeps its one line at its own width and is never drawn over the target: beside it on
// its first baseline where the row has room, under it where it has not; rows of one line keep one
// height.
TEST_F(RemapPagesTest, TheConditionKeepsItsLineClearOfTheTarget) {
    RuleTexts texts(model);
    std::vector<RemapRule> rules;
    for (auto [code, tool] : {std::pair{122u, PresentAction::whiteboard}, {120u, PresentAction::timer}, {99u, PresentAction::draw}}) {
        RemapTarget t = RemapTarget::make(RemapTargetKind::present);
        t.present = tool;
        RemapRule r = RemapRule::make(true, code, 0, RemapTrigger::press, t);
        if (tool != PresentAction::draw) r.keyboardType = 40;
        rules.push_back(r);
    }
    model.rules.set(rules);
    for (Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        RemapRuleList list(views(), texts, RemapSection::shortcut);
        for (int width : {640, 1000}) {
            SCOPED_TRACE(width);
            list.resize(width, 500);
            list.show();
            QCoreApplication::processEvents();
            const auto& rows = list.rows();
            ASSERT_EQ(rows.size(), 3u);
            for (const auto& row : rows) {
                if (!row.condition) continue;
                QWidget* rowWidget = row.to->parentWidget()->parentWidget();
                auto rectIn = [&](QWidget* w) { return QRect(w->mapTo(rowWidget, QPoint()), w->size()); };
                const QRect condition = rectIn(row.condition), to = rectIn(row.to);
                EXPECT_TRUE(rowWidget->rect().contains(condition)) << row.condition->text();
                EXPECT_TRUE(rowWidget->rect().contains(to)) << row.to->text();
                EXPECT_FALSE(condition.intersects(to)) << row.to->text();
                const QFontMetrics small(row.condition->font());
                EXPECT_GE(condition.width(), small.horizontalAdvance(row.condition->QLabel::text()));
                EXPECT_LT(condition.height(), 2 * small.height()) << "one line";
                EXPECT_EQ(row.to->linesAt(row.to->contentsRect().width()).size(), 1);
                if (width == 1000) {
                    auto baseline = [](ThemeLabel* l) {
                        return l->mapToGlobal(QPoint()).y() + l->contentsRect().top() + QFontMetrics(l->font()).ascent();
                    };
                    EXPECT_NEAR(baseline(row.condition), baseline(row.to), 1);
                }
            }
            if (width == 1000) {
                const int height = rows.back().to->parentWidget()->parentWidget()->height();
                for (const auto& row : rows) EXPECT_EQ(row.to->parentWidget()->parentWidget()->height(), height);
            }
        }
    }
    Theme::force(std::nullopt);
}

// Ten thousand rules: only the rows in view are made, and their columns line up with the widest
// source of every row, made or not.
TEST_F(RemapPagesTest, ALongRuleListMakesOnlyTheRowsInViewWithSharedColumns) {
    RuleTexts texts(model);
    std::vector<RemapRule> rules;
    for (int i = 0; i < 10'000; ++i) rules.push_back(keyRule(std::uint32_t(i % 100), i == 9'999 ? SideMod::lcmd | SideMod::lshift | SideMod::lopt | SideMod::lctrl : 0));
    model.rules.set(rules);
    RemapRuleList list(views(), texts, RemapSection::swap);
    list.resize(1000, 600);
    list.show();
    QCoreApplication::processEvents();
    EXPECT_GT(list.madeRowCount(), 3u);
    EXPECT_LT(list.madeRowCount(), 80u);
    const auto& all = list.rows();
    ASSERT_EQ(all.size(), 10'000u);
    EXPECT_EQ(all.front().from->width(), all.back().from->width());
    EXPECT_GE(all.front().from->width(), RemapRuleList::textWidth(all.back().from->font(), all.back().from->text()) - 2);
    // Ten thousand rows made at once leave tens of thousands of events queued, and each row would
    // look for its own in the whole queue as it is destroyed (most of a minute); none of them is
    // asserted on, so they go at once, after any deletion that was asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(nullptr);
}

TEST_F(RemapPagesTest, TheListsNoteAndOrder) {
    RuleTexts texts(model);
    model.rules.set({keyRule(109), keyRule(120)});   // F10, F2
    RemapRuleList list(views(), texts, RemapSection::swap);
    EXPECT_EQ(list.title(), "すべての入れ替え");
    EXPECT_EQ(fromTexts(list), (std::vector<std::string>{"F2", "F10"}));
    EXPECT_EQ(list.noteText(), "パスワードの入力欄では、どの割り当ても効きません。");
    model.rules.modify([](auto& rules) { rules.push_back(keyRule(57)); });
    EXPECT_EQ(list.noteText(), "caps lock の割り当ては、このアプリを開いているあいだだけ効きます。終了すると元に戻ります。"
                               "パスワードの入力欄では、どの割り当ても効きません。");
    model.rules.set({});
    EXPECT_EQ(list.emptyMessage(), "このアプリの入れ替えはありません");
}

TEST_F(RemapPagesTest, ThePaneItsStatesAndNewRules) {
    RemapPane swap(views(), RemapSection::swap);
    ASSERT_NE(swap.emptyState(), nullptr);
    EXPECT_EQ(swap.groupList(), nullptr);
    EXPECT_EQ(swap.addButton()->title(), "入れ替えを追加");
    EXPECT_TRUE(swap.karabinerWarning()->isHidden());
    model.karabinerRunning.set(true);
    EXPECT_FALSE(swap.karabinerWarning()->isHidden());

    // Adding the first rule replaces the empty state; everything acting everywhere has no groups,
    // and showing the page clears what the other page left.
    model.rules.set({keyRule(0)});
    EXPECT_EQ(swap.emptyState(), nullptr);
    EXPECT_EQ(swap.groupList(), nullptr);
    ASSERT_NE(dynamic_cast<RemapRuleList*>(swap.ruleView()), nullptr);
    model.remapSearch.set("a");
    model.remapGroup.set(RemapGroup::app("com.apple.Safari"));
    swap.show();
    EXPECT_EQ(model.remapSearch.get(), "");
    EXPECT_EQ(model.remapGroup.get(), RemapGroup::all());
    model.rules.modify([](auto& rules) { rules.push_back(keyRule(1, 0, {"com.apple.Safari"})); });
    ASSERT_NE(swap.groupList(), nullptr);
    EXPECT_EQ(groupsOf(*swap.groupList()).back(), RemapGroup::app("com.apple.Safari"));

    // New rules: a single key on the swap page, a sequence on the remap page; the shown application.
    RemapRule plain = RemapPane::newRule(model, RemapSection::swap);
    EXPECT_EQ(plain.fromCode, RemapRule::unsetCode);
    EXPECT_EQ(plain.target.kind, RemapTargetKind::key);
    EXPECT_EQ(plain.target.key.keyCode, RemapRule::unsetCode);
    EXPECT_EQ(plain.appScope, AppScope::all);
    model.remapGroup.set(RemapGroup::app("com.apple.Safari"));
    RemapRule scoped = RemapPane::newRule(model, RemapSection::swap);
    EXPECT_EQ(scoped.appScope, AppScope::only);
    EXPECT_EQ(scoped.apps, std::vector<std::string>{"com.apple.Safari"});
    RemapRule sequence = RemapPane::newRule(model, RemapSection::shortcut);
    EXPECT_EQ(sequence.target.kind, RemapTargetKind::sequence);
    EXPECT_TRUE(sequence.target.keys.empty());
    EXPECT_EQ(sequence.appScope, AppScope::all);   // the remap page has no Safari group
    model.remapGroup.set(RemapGroup::other());
    EXPECT_EQ(RemapPane::newRule(model, RemapSection::swap).appScope, AppScope::all);
    swap.addRule();
    ASSERT_TRUE(model.editingRule.get());
    EXPECT_EQ(model.rules.get().size(), 2u);
}

TEST_F(RemapPagesTest, TheSharedKeyboardChoiceAndTheSnapshotMode) {
    model.rules.set({keyRule(0), textRule(1)});
    {
        RemapPane remap(views(), RemapSection::shortcut);
        EXPECT_FALSE(remap.keyboardView());
        remap.setKeyboardView(true);
    }
    EXPECT_EQ(platform.defaults->boolValue(RemapPane::keyboardViewKey), true);
    RemapPane swap(views(), RemapSection::swap);
    EXPECT_TRUE(swap.keyboardView());
    platform.defaults->set(RemapPane::keyboardViewKey, false);

    services.env.set("VARNOK_MODE", "remapkeyboard");
    RemapPane shot(views(), RemapSection::shortcut);
    EXPECT_TRUE(shot.keyboardView());
    shot.setKeyboardView(false);
    EXPECT_FALSE(shot.keyboardView());
    EXPECT_EQ(platform.defaults->boolValue(RemapPane::keyboardViewKey), false);
}

// The snapshots' fixture (the README puts it into the defaults cache) stays readable and holds what
// the pictures are meant to show.
TEST_F(RemapPagesTest, TheSnapshotFixture) {
    const auto rules = decodeRulesDocument(std::string_view(readFile(std::string(QT_TESTCASE_SOURCEDIR) + "/snapshot-rules.json")));
    model.rules.set(rules);
    const auto groups = model.remapGroups(std::nullopt);
    EXPECT_EQ(std::count_if(groups.begin(), groups.end(), [](const RemapGroup& g) { return g.kind == RemapGroup::Kind::app; }), 2);
    EXPECT_EQ(groups.back(), RemapGroup::other());
    const auto rows = RemapRow::rows(rules);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const RemapRow& r) { return r.kind == RemapRow::Kind::headings; }), 1);
    auto has = [&rules](std::uint32_t code, std::uint64_t mods) {
        return std::any_of(rules.begin(), rules.end(), [&](const RemapRule& r) { return r.fromCode == code && r.requiredMods == mods; });
    };
    EXPECT_TRUE(has(57, 0));
    EXPECT_TRUE(has(54, 0));
    EXPECT_TRUE(has(38, SideMod::kana));
}

// The program's own road, with the rules file written: a rule added on the remap page with its key
// pressed, and one deleted from the list after the question.
class RemapFileTest : public ::testing::Test, public ModelOverDesktop {
protected:
    RemapFileTest() : ModelOverDesktop("varnok-remapfile", {RemapFeature::maker()}), model((ensureApplication(), make())) {
        KeyName::setLayout(&SimulatedDesktop::services.keyboardLayout);
        model.load();
        model.rules.set({});
    }
    ~RemapFileTest() override { KeyName::setLayout(nullptr); }
    std::vector<RemapRule> onDisk() { return decodeRulesDocument(std::string_view(readFile(store->rulesFile()))); }
    AppModel& model;
};

TEST_F(RemapFileTest, AddedByPressingItsKeyAndDeletedAfterTheQuestion) {
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    RemapPane pane(RemapServices::of(model, engines), RemapSection::swap);
    pane.addRule();
    QCoreApplication::processEvents();
    auto* sheet = dynamic_cast<RemapEditSheet*>(pane.sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->sourceRecorder()->click();
    desktop.press(KeyCode::capsLock);
    desktop.release(KeyCode::capsLock);
    ASSERT_EQ(sheet->rule().fromCode, 57u);
    sheet->edit([](RemapRule& r) { r.target.key = KeyCombo{53, 0}; });
    sheet->saveButton()->click();
    ASSERT_EQ(onDisk().size(), 1u);
    EXPECT_EQ(onDisk()[0].fromCode, 57u);
    EXPECT_FALSE(model.editingRule.get());

    auto* list = dynamic_cast<RemapRuleList*>(pane.ruleView());
    ASSERT_NE(list, nullptr);
    QMenu menu;
    list->fillMenu(menu, 0);
    menu.actions()[1]->trigger();
    EXPECT_TRUE(onDisk().empty());
}

} // namespace
} // namespace varnok::testing
