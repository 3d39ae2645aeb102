// The background write of a file's value: one write at a time, the newest after it, a flush that
// lands last, and nothing written once the owner has gone. The background jobs are held here and
// run when the test says, as a worker thread would run them later.

#include "base/BackgroundWrite.h"
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace varnok {
namespace {

// The virtual clock's timers, with background jobs kept until runNext().
class HeldBackground final : public Scheduler {
public:
    TimePoint now() const override { return clock.now(); }
    void post(Fn fn) override { clock.post(std::move(fn)); }
    Timer after(double seconds, Fn fn) override { return clock.after(seconds, std::move(fn)); }
    Timer every(double seconds, Fn fn) override { return clock.every(seconds, std::move(fn)); }
    void background(const std::string& queue, Fn job, Fn done) override {
        queues.push_back(queue);
        held.emplace_back(std::move(job), std::move(done));
    }
    // The first held job on the worker, then its done on the main thread.
    void runNext(bool withDone = true) {
        auto [job, done] = std::move(held.front());
        held.erase(held.begin());
        job();
        if (withDone) done();
    }

    VirtualClock clock;
    std::vector<std::string> queues;
    std::vector<std::pair<Fn, Fn>> held;
};

struct Writes {
    std::vector<std::string> written;   // "<path>=<value>"
    bool fail = false;
    BackgroundWrite<std::string>::Write write() {
        return [this](const std::string& v, const std::filesystem::path& p) {
            if (fail) throw std::runtime_error("disk full");
            written.push_back(p.string() + "=" + v);
        };
    }
};

auto value(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(BackgroundWriteTest, WritesOnTheQueueAndJoinsWhatComesMeanwhileIntoOneWriteOfTheNewest) {
    HeldBackground s;
    Writes w;
    BackgroundWrite<std::string> writer(s, "q", w.write());
    std::vector<std::string> dones;
    auto done = [&dones](std::string name) {
        return [&dones, name](const std::optional<std::string>& error) { dones.push_back(name + (error ? ":" + *error : "")); };
    };
    writer.write(value("a"), "f", done("a"));
    EXPECT_TRUE(w.written.empty());   // nothing on the caller's thread
    EXPECT_TRUE(writer.busy());
    writer.write(value("b"), "f", done("b"));
    writer.write(value("c"), "f", done("c"));
    ASSERT_EQ(s.held.size(), 1u);   // one write at a time
    s.runNext();
    EXPECT_EQ(w.written, (std::vector<std::string>{"f=a"}));
    EXPECT_EQ(dones, (std::vector<std::string>{"a"}));
    ASSERT_EQ(s.held.size(), 1u);   // the newest only
    s.runNext();
    EXPECT_EQ(w.written, (std::vector<std::string>{"f=a", "f=c"}));
    EXPECT_EQ(dones, (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(writer.busy());
    EXPECT_EQ(s.queues, (std::vector<std::string>{"q", "q"}));

    w.fail = true;
    writer.write(value("d"), "f", done("d"));
    s.runNext();
    EXPECT_EQ(dones.back(), "d:disk full");
}

TEST(BackgroundWriteTest, AFlushLandsLastAndAnOlderWriteStillQueuedNeverOverwritesIt) {
    HeldBackground s;
    Writes w;
    BackgroundWrite<std::string> writer(s, "q", w.write());
    int dones = 0;
    writer.write(value("old"), "f", [&dones](const auto&) { ++dones; });
    writer.write(value("waiting"), "f", [&dones](const auto&) { ++dones; });
    EXPECT_EQ(writer.flush("newest", "f"), std::nullopt);
    EXPECT_EQ(w.written, (std::vector<std::string>{"f=newest"}));
    EXPECT_FALSE(s.held.empty());
    s.runNext();   // the queued write of "old" finds a newer one on disk
    EXPECT_EQ(w.written, (std::vector<std::string>{"f=newest"}));
    EXPECT_EQ(dones, 0);
    EXPECT_TRUE(s.held.empty());   // the waiting one went with the flush
    EXPECT_FALSE(writer.busy());
    w.fail = true;
    EXPECT_EQ(writer.flush("x", "f"), std::optional<std::string>("disk full"));
}

// The step before runs once, just before whichever write comes next; the step after follows each
// successful write where it ran, never a failed or a skipped one.
TEST(BackgroundWriteTest, StepsBeforeAndAfterRunWithTheirWrite) {
    HeldBackground s;
    Writes w;
    BackgroundWrite<std::string> writer(s, "q", w.write());
    std::vector<std::string> steps;
    auto after = [&steps](const std::string& v) { steps.push_back("after " + v); };
    writer.beforeNextWrite([&] { steps.push_back("before, written " + std::to_string(w.written.size())); });
    writer.write(value("a"), "f", {}, after);
    EXPECT_TRUE(steps.empty());   // nothing on the caller's thread
    s.runNext();
    EXPECT_EQ(steps, (std::vector<std::string>{"before, written 0", "after a"}));

    w.fail = true;
    writer.write(value("b"), "f", {}, after);
    s.runNext();
    EXPECT_EQ(steps.size(), 2u);
    w.fail = false;

    // A flush takes over the step before from the write it overtakes, which then runs nothing.
    writer.beforeNextWrite([&] { steps.push_back("before again"); });
    writer.write(value("queued"), "f", {}, after);
    EXPECT_EQ(writer.flush("newest", "f", after), std::nullopt);
    s.runNext();
    EXPECT_EQ(steps, (std::vector<std::string>{"before, written 0", "after a", "before again", "after newest"}));
}

TEST(BackgroundWriteTest, NothingIsWrittenOrAnsweredOnceTheOwnerHasGone) {
    HeldBackground s;
    Writes w;
    int dones = 0;
    int steps = 0;
    {
        BackgroundWrite<std::string> writer(s, "q", w.write());
        writer.beforeNextWrite([&steps] { ++steps; });
        writer.write(value("late"), "f", [&dones](const auto&) { ++dones; }, [&steps](const auto&) { ++steps; });
    }
    s.runNext();
    EXPECT_TRUE(w.written.empty());
    EXPECT_EQ(dones, 0);
    EXPECT_EQ(steps, 0);
}

} // namespace
} // namespace varnok
