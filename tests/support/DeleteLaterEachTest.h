#pragma once
// What a test's views put away with deleteLater goes when that test ends, as it would once the
// event loop came back: nothing of one test lives on into the next, whose fixture no longer holds
// the model or the desktop it showed.

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace varnok::testing {

inline void deleteLaterAtEachTestEnd() {
    struct Settle : ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    static const bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new Settle);
        return true;
    }();
    (void)installed;
}

} // namespace varnok::testing
