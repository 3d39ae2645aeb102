/*
 * Exercises undo and redo through a small counter whose setter registers its own inverse. Running
 * a step calls that setter again, and what it registers meanwhile lands on the opposite stack, so
 * one registration is enough to travel back and forth. Other tests use closures that append to a
 * log, which exposes the order inside groups, and the rest cover disabled registration, the change
 * hook and calls with nothing to act on.
 */
#include "base/UndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok {
namespace {

// A value with undo that re-registers its inverse, as model setters do.
struct Counter {
    UndoManager& undo;
    int value = 0;
    // Keeps the old value before overwriting it, since the inverse needs it. The closure holds
    // this, so the counter must be alive whenever undo or redo runs.
    void set(int v, const std::string& name = "変更") {
        const int old = value;
        value = v;
        undo.registerUndo([this, old] { set(old); });
        // While undoing or redoing, the name is left to the manager, which carries the original
        // one over to the opposite stack.
        if (!undo.isUndoing() && !undo.isRedoing()) undo.setActionName(name);
    }
};

TEST(UndoManager, UndoRegistersRedoAndBack) {
    UndoManager undo;
    Counter c{undo};
    c.set(1, "一");
    c.set(2, "二");
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "二");

    undo.undo();
    EXPECT_EQ(c.value, 1);
    // The name moved with its step: "二" now labels redo, and "一" is next to undo.
    EXPECT_EQ(undo.redoActionName(), "二");
    EXPECT_EQ(undo.undoActionName(), "一");
    undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(undo.canUndo());

    undo.redo();
    undo.redo();
    EXPECT_EQ(c.value, 2);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "二");
    undo.undo();
    EXPECT_EQ(c.value, 1);
}

TEST(UndoManager, FreshRegistrationClearsRedo) {
    UndoManager undo;
    Counter c{undo};
    c.set(1);
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    c.set(5);
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    // The value was back at 0 when 5 was set, so undo returns there and not to 1.
    EXPECT_EQ(c.value, 0);
}

TEST(UndoManager, FlagsDuringUndoAndRedo) {
    UndoManager undo;
    std::vector<std::string> seen;
    // Held in a named std::function so that the lambda can register itself again. The first
    // registration does not call it, hence no "neither" in the log.
    std::function<void()> action = [&] {
        seen.push_back(undo.isUndoing() ? "undoing" : undo.isRedoing() ? "redoing" : "neither");
        undo.registerUndo(action);
    };
    undo.registerUndo(action);
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"undoing", "redoing"}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

TEST(UndoManager, GroupIsOneStepUndoneNewestFirst) {
    UndoManager undo;
    std::string log;
    undo.beginGroup();
    undo.registerUndo([&] { log += "a"; });
    undo.beginGroup();
    undo.registerUndo([&] { log += "b"; });
    undo.endGroup();
    // Set while the outer group is open, so it names the whole group, not the inner one that just
    // closed.
    undo.setActionName("並べ替え");
    undo.registerUndo([&] { log += "c"; });
    undo.endGroup();
    undo.registerUndo([&] { log += "d"; });

    undo.undo();
    EXPECT_EQ(log, "d");
    EXPECT_EQ(undo.undoActionName(), "並べ替え");
    undo.undo();
    // The inner group was folded into the outer, and the single step runs c, b, a after the
    // earlier d.
    EXPECT_EQ(log, "dcba");
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, EmptyGroupAddsNothingAndUndoClosesOpenGroup) {
    UndoManager undo;
    undo.beginGroup();
    undo.endGroup();
    EXPECT_FALSE(undo.canUndo());
    int v = 0;
    undo.beginGroup();
    undo.registerUndo([&] { v = 1; });
    // A step in a group that is still open already counts; undo closes the group first, and the
    // level returns to 0.
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(v, 1);
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST(UndoManager, RemoveAllDisableAndChangeHook) {
    UndoManager undo;
    int changes = 0;
    auto sub = undo.onChange([&] { ++changes; });
    Counter c{undo};
    c.set(1);
    EXPECT_GT(changes, 0);
    undo.undo();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "");

    undo.disableRegistration();
    // The value still changes, but no inverse is recorded.
    c.set(3);
    undo.enableRegistration();
    EXPECT_FALSE(undo.canUndo());
    // Dropping the subscription ends the hook, so the count taken next must not move.
    sub.reset();
    const int before = changes;
    c.set(4);
    EXPECT_EQ(changes, before);
}

TEST(UndoManager, NothingToUndoIsHarmless) {
    UndoManager undo;
    undo.undo();
    undo.redo();
    undo.setActionName("x");
    // An endGroup without a beginGroup is accepted, as are undo and redo on empty stacks.
    undo.endGroup();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "");
}

} // namespace
} // namespace varnok
