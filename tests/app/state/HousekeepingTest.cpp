// The timer that ends undo windows and notices: it runs only while one is open and wakes when it ends.

#include "app/state/Housekeeping.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "shared/tracking/ManualClock.h"
#include "support/Dates.h"

using namespace quorva;
using namespace quorva::test;
using namespace std::chrono_literals;

namespace {

class Waking : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(utc(2025, 3, 7, 9));
    // What is open, by the moment it ends; a tick ends what is over.
    QList<QDateTime> open;
    QList<QDateTime> ticks;
    Housekeeping housekeeping{clock, 60s,
                              [this]() -> std::optional<QDateTime> {
                                  if (open.isEmpty())
                                      return std::nullopt;
                                  return *std::min_element(open.cbegin(), open.cend());
                              },
                              [this](const QDateTime& now) {
                                  ticks.append(now);
                                  open.removeIf([&now](const QDateTime& ends) { return ends <= now; });
                              }};

    void openUntil(const QDateTime& ends) {
        open.append(ends);
        housekeeping.reschedule();
    }
    // The retired timers are released once the tick is over.
    int timersAfterTick() {
        QCoreApplication::processEvents();
        return clock->activeTimers();
    }
};

} // namespace

TEST_F(Waking, WakesAtEachEndAndHoldsNoTimerOnceNothingIsOpen) {
    housekeeping.reschedule();
    EXPECT_EQ(clock->activeTimers(), 0);
    openUntil(utc(2025, 3, 7, 9, 0, 50));
    openUntil(utc(2025, 3, 7, 9, 0, 10));
    EXPECT_EQ(clock->activeTimers(), 1);

    clock->advance(9999ms);
    EXPECT_TRUE(ticks.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(ticks, QList<QDateTime>{utc(2025, 3, 7, 9, 0, 10)});
    EXPECT_EQ(timersAfterTick(), 1);

    clock->advance(40s);
    EXPECT_EQ(ticks.size(), 2);
    EXPECT_EQ(ticks.last(), utc(2025, 3, 7, 9, 0, 50));
    EXPECT_FALSE(housekeeping.isWaiting());
    EXPECT_EQ(timersAfterTick(), 0);
}

TEST_F(Waking, SomethingEndingSoonerMovesTheWakeEarlier) {
    openUntil(utc(2025, 3, 7, 9, 0, 50));
    clock->advance(5s);
    openUntil(utc(2025, 3, 7, 9, 0, 15));
    EXPECT_EQ(clock->activeTimers(), 1);
    clock->advance(10s);
    EXPECT_EQ(ticks, QList<QDateTime>{utc(2025, 3, 7, 9, 0, 15)});

    // Ended early by the user (an undo, a dismissal): the timer goes with it.
    open.clear();
    housekeeping.reschedule();
    EXPECT_EQ(timersAfterTick(), 0);
}

// The user sets the wall clock back while an undo window is open: the window still ends when its
// moment comes, found by looking again at least once a minute.
TEST_F(Waking, AClockSetBackIsNoticedWithinTheLongestWait) {
    openUntil(utc(2025, 3, 7, 9, 1));
    clock->set(utc(2025, 3, 7, 8, 58));
    clock->advance(60s);
    EXPECT_EQ(ticks, QList<QDateTime>{utc(2025, 3, 7, 8, 59)});
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(timersAfterTick(), 1);
    clock->advance(120s);
    EXPECT_EQ(ticks, (QList<QDateTime>{utc(2025, 3, 7, 8, 59), utc(2025, 3, 7, 9), utc(2025, 3, 7, 9, 1)}));
    EXPECT_TRUE(open.isEmpty());
    EXPECT_EQ(timersAfterTick(), 0);
}
