#include "app/state/ExternalChangeMonitor.h"

#include "app/state/FutureAwaiter.h"
#include "shared/tracking/ManualClock.h"
#include "shared/tracking/ManualExecutor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quorva;
using namespace std::chrono_literals;

namespace {

// A monitor whose probe answers through a manual executor, so that a check can be held open.
class Monitor : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::fromSecsSinceEpoch(0));
    ManualExecutor storage;
    int probes = 0;
    int reactions = 0;
    bool answer = true;
    std::shared_ptr<ExternalChangeMonitor> monitor = ExternalChangeMonitor::create(
        [this]() -> QCoro::Task<bool> {
            ++probes;
            co_return co_await awaitOn(QCoreApplication::instance(),
                                       runOn(storage, [this] { return answer; }));
        },
        [this]() -> QCoro::Task<> {
            ++reactions;
            co_return;
        },
        clock);

    void answerAll() {
        storage.runAll();
        QCoreApplication::processEvents();
    }
    int probesAfter(std::chrono::milliseconds time) {
        clock->advance(time);
        answerAll();
        return probes;
    }
};

} // namespace

TEST_F(Monitor, PollsEveryFiveSecondsWhileActiveAndEveryMinuteWhileInactive) {
    EXPECT_EQ(probesAfter(60s), 0);
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    EXPECT_EQ(probesAfter(4999ms), 0);
    EXPECT_EQ(probesAfter(1ms), 1);
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    EXPECT_EQ(probesAfter(5s), 2);

    monitor->setCadence(ExternalChangeMonitor::Cadence::inactive);
    EXPECT_EQ(probesAfter(59s), 2);
    EXPECT_EQ(probesAfter(1s), 3);
    EXPECT_EQ(reactions, 3);

    monitor->setCadence(ExternalChangeMonitor::Cadence::paused);
    EXPECT_EQ(clock->activeTimers(), 0);
    EXPECT_EQ(probesAfter(10min), 3);
    monitor->checkNow();
    answerAll();
    EXPECT_EQ(probes, 4);
}

TEST_F(Monitor, ChecksThatComeWhileOneRunsAreDropped) {
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    clock->advance(5s);
    EXPECT_TRUE(monitor->isChecking());
    clock->advance(10s);
    monitor->checkNow();
    EXPECT_EQ(probes, 1);
    answerAll();
    EXPECT_FALSE(monitor->isChecking());
    EXPECT_EQ(reactions, 1);

    answer = false;
    monitor->checkNow();
    answerAll();
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(reactions, 1);
}

TEST_F(Monitor, ARunningCheckKeepsTheMonitorAliveAndAReleasedOneStopsTicking) {
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    monitor->checkNow();
    std::weak_ptr<ExternalChangeMonitor> weak = monitor;
    monitor.reset();
    EXPECT_FALSE(weak.expired());
    answerAll();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(clock->activeTimers(), 0);
    EXPECT_EQ(reactions, 1);
}

// Where the folder announces its changes, each is checked at once, and the poll in front is left
// for what no event shows: once a minute, as in the background.
TEST_F(Monitor, AnnouncedChangesAreCheckedAtOnceAndThePollInFrontSlowsToAMinute) {
    monitor->setChangesAnnounced(true);
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    EXPECT_EQ(probesAfter(59s), 0);
    EXPECT_EQ(probesAfter(1s), 1);
    monitor->changeAnnounced();
    answerAll();
    EXPECT_EQ(probes, 2);

    // The folder can no longer be watched: the poll in front is back to its five seconds.
    monitor->setChangesAnnounced(false);
    EXPECT_EQ(probesAfter(4999ms), 2);
    EXPECT_EQ(probesAfter(1ms), 3);
    monitor->setCadence(ExternalChangeMonitor::Cadence::inactive);
    monitor->setChangesAnnounced(true);
    EXPECT_EQ(probesAfter(59s), 3);
    EXPECT_EQ(probesAfter(1s), 4);
    EXPECT_EQ(reactions, 4);
}

// A change announced while a check runs may have come after what that check saw: it is checked
// again once the check ends, once for any number of announcements; a plain request is still dropped.
TEST_F(Monitor, AChangeAnnouncedDuringACheckIsCheckedWhenTheCheckEnds) {
    monitor->setChangesAnnounced(true);
    monitor->setCadence(ExternalChangeMonitor::Cadence::active);
    monitor->changeAnnounced();
    ASSERT_TRUE(monitor->isChecking());
    monitor->checkNow();
    monitor->changeAnnounced();
    monitor->changeAnnounced();
    EXPECT_EQ(probes, 1);
    answerAll();
    answerAll();
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(reactions, 2);
    EXPECT_FALSE(monitor->isChecking());

    answer = false;
    monitor->changeAnnounced();
    answerAll();
    EXPECT_EQ(probes, 3);
    EXPECT_EQ(reactions, 2);
}

// While failed writes wait for their retry, the folder is checked every second, in front or behind
// and whether or not its changes are announced, so that the store's back-off alone decides when a
// retry comes; paused stays paused.
TEST_F(Monitor, WritesWaitingForTheirRetryAreCheckedEverySecond) {
    monitor->setChangesAnnounced(true);
    monitor->setCadence(ExternalChangeMonitor::Cadence::inactive);
    monitor->setRetrying(true);
    EXPECT_EQ(probesAfter(999ms), 0);
    EXPECT_EQ(probesAfter(1ms), 1);
    EXPECT_EQ(probesAfter(1s), 2);

    monitor->setRetrying(false);
    EXPECT_EQ(probesAfter(59s), 2);
    EXPECT_EQ(probesAfter(1s), 3);

    monitor->setRetrying(true);
    monitor->setCadence(ExternalChangeMonitor::Cadence::paused);
    EXPECT_EQ(probesAfter(10s), 3);
}
