// The running timers as the windows list them, and what keeps a timer that is being stopped from
// coming back as running.

#include "AppStateTestSupport.h"

#include "app/state/FutureAwaiter.h"
#include "app/state/RunningTimers.h"

#include <QPromise>

using namespace quorva;
using namespace quorva::test;

namespace {

class Timers : public testing::Test {
protected:
    RunningTimers timers;
    int changed = 0;

    void SetUp() override {
        QObject::connect(&timers, &RunningTimers::changed, [this] { ++changed; });
    }

    static TimeRecord startedAt(const QDateTime& start, const QString& comment) {
        return TimeRecord(QUuid::createUuid(), start, std::nullopt, std::nullopt, comment, {}, {});
    }

    QStringList listed() const {
        QStringList comments;
        for (const TimeRecord& timer : timers.list())
            comments.append(timer.comment().value_or(QString()));
        return comments;
    }
};

} // namespace

// Whatever put them there (a start here, a load, a fresh start of the program), the timers are
// listed oldest start first, the same in every window and after every reload.
TEST_F(Timers, AreListedOldestStartFirstHoweverTheyCame) {
    const TimeRecord early = startedAt(utc(2025, 3, 7, 8), "early");
    const TimeRecord late = startedAt(utc(2025, 3, 7, 10), "late");
    TimeRecord sameA = startedAt(utc(2025, 3, 7, 9), "same");
    TimeRecord sameB = startedAt(utc(2025, 3, 7, 9), "same");
    if (sameB.id() < sameA.id())
        std::swap(sameA, sameB);
    sameA.setComment(QString("same, first by identifier"));

    timers.showLoaded({late, sameB, early, sameA});
    EXPECT_EQ(listed(), (QStringList{"early", "same, first by identifier", "same", "late"}));
    EXPECT_EQ(changed, 1);
    timers.showLoaded({sameA, early, late, sameB});
    EXPECT_EQ(changed, 1) << "the same list again notifies nobody";

    timers.append(startedAt(utc(2025, 3, 7, 11), "started here"));
    EXPECT_EQ(listed().last(), QString("started here"));
    EXPECT_TRUE(timers.remove(sameB.id()));
    EXPECT_FALSE(timers.remove(sameB.id()));
    EXPECT_EQ(changed, 3);

    TimeRecord edited = late;
    edited.setComment(QString("late, edited"));
    EXPECT_EQ(timers.replace(edited), std::optional<qsizetype>(2));
    EXPECT_EQ(timers.replace(sameB), std::nullopt);
    EXPECT_EQ(listed(), (QStringList{"early", "same, first by identifier", "late, edited", "started here"}));
    EXPECT_EQ(changed, 4);
}

// A shortcut stops a timer while a load is reading: the timer goes at once, and no load that began
// before the stop was written brings it back; the first load after it no longer needs hiding it.
TEST_F(Timers, ATimerStoppedElsewhereStaysHiddenFromLoadsThatReadItBefore) {
    const TimeRecord stopped = startedAt(utc(2025, 3, 7, 8), "stopped by a shortcut");
    const TimeRecord other = startedAt(utc(2025, 3, 7, 9), "other");
    timers.showLoaded({stopped, other});

    timers.stoppingElsewhere({stopped.id()});
    EXPECT_EQ(listed(), QStringList{"other"});
    EXPECT_FALSE(timers.maySave(stopped.id()));
    const qint64 writtenDuringLoad = 4;
    timers.stoppedElsewhere({stopped.id()}, writtenDuringLoad);

    for (qint64 load : {3, 4}) {
        timers.forgetStopsBefore(load);
        timers.showLoaded({stopped, other});
        EXPECT_EQ(listed(), QStringList{"other"}) << "load " << load;
    }
    timers.forgetStopsBefore(5);
    timers.showLoaded({stopped, other});
    EXPECT_EQ(listed(), (QStringList{"stopped by a shortcut", "other"})) << "the stop is no longer hidden";
}

TEST_F(Timers, AStopNeverAnnouncedHidesNothing) {
    const TimeRecord timer = startedAt(utc(2025, 3, 7, 8), "running");
    timers.showLoaded({timer});
    timers.stoppedElsewhere({timer.id()}, 7);
    timers.showLoaded({timer});
    EXPECT_EQ(listed(), QStringList{"running"});
    EXPECT_TRUE(timers.maySave(timer.id()));
}

// An editor's automatic save of a running timer would bring back a timer being stopped or deleted.
TEST_F(Timers, AnEditorMaySaveATimerOnlyWhileNothingEndsIt) {
    const TimeRecord timer = startedAt(utc(2025, 3, 7, 8), "running");
    EXPECT_FALSE(timers.maySave(timer.id())) << "not listed";
    timers.append(timer);
    EXPECT_TRUE(timers.maySave(timer.id()));
    timers.leaving(timer.id());
    EXPECT_FALSE(timers.maySave(timer.id()));
    timers.stayed(timer.id());
    EXPECT_TRUE(timers.maySave(timer.id()));
}

// Edits typed into an editor are written before a timer stops: every writer whose editor is still
// open runs, one after the other, and the stop waits for all of them.
TEST_F(Timers, PendingEditsAreWrittenInTurnByTheEditorsStillOpen) {
    QObject slowEditor;
    auto closedEditor = std::make_unique<QObject>();
    QObject fastEditor;
    QPromise<void> slowWrite;
    slowWrite.start();
    QStringList written;
    timers.addPendingEditsWriter(&slowEditor, [&]() -> QCoro::Task<> {
        co_await awaitOn(&slowEditor, slowWrite.future());
        written.append("slow");
    });
    timers.addPendingEditsWriter(closedEditor.get(), [&]() -> QCoro::Task<> {
        written.append("closed");
        co_return;
    });
    timers.addPendingEditsWriter(&fastEditor, [&]() -> QCoro::Task<> {
        written.append("fast");
        co_return;
    });
    closedEditor.reset();

    QCoro::Task<> writing = timers.writePendingEdits();
    deliver();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_FALSE(writing.isReady());
    slowWrite.finish();
    deliver();
    EXPECT_EQ(written, (QStringList{"slow", "fast"}));
    EXPECT_TRUE(writing.isReady());
}
