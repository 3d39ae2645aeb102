/*
 * Checks that discardLater takes a widget out of its owner's tree at once but deletes it only when
 * deferred deletions run or the owner is destroyed, whichever comes first.
 */
#include "look/DiscardLater.h"
#include "look/LookFixture.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace varnok::looktest {
namespace {

class DiscardLaterTest : public LookTest {};

TEST_F(DiscardLaterTest, OutOfTheTreeAtOnceAndGoneWithTheEventLoopOrTheOwner) {
    struct Case {
        const char* name;
        bool loopComesBack;
        bool ownerGoes;
        bool gone;
    };
    const Case cases[] = {
        {"nothing yet", false, false, false},
        {"the event loop comes back", true, false, true},
        {"the owner goes first", false, true, true},
        {"the loop, then the owner", true, true, true},
    };
    for (const Case& c : cases) {
        auto owner = std::make_unique<QWidget>();
        auto* child = new QWidget(owner.get());
        owner->show();
        // Turns null when the widget is deleted, so its end can be seen without touching freed
        // memory.
        QPointer<QWidget> watched(child);
        discardLater(child, owner.get());
        // Reading child here is valid only because discardLater leaves it alive until later.
        EXPECT_EQ(child->parent(), nullptr) << c.name;
        EXPECT_FALSE(child->isVisible()) << c.name;
        EXPECT_TRUE(owner->findChildren<QWidget*>().isEmpty()) << c.name;
        // No event loop runs in the test, so the deferred deletions are delivered by hand.
        if (c.loopComesBack) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.ownerGoes) owner.reset();
        EXPECT_EQ(watched.isNull(), c.gone) << c.name;
        // Does nothing where the owner has already gone.
        owner.reset();
        EXPECT_TRUE(watched.isNull()) << c.name << ": never outlives its owner";
    }
}

} // namespace
} // namespace varnok::looktest
