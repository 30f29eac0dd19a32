#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "../state/AppStateTestSupport.h"
#include "app/history/HistoryController.h"
#include "shared/utilities/UuidText.h"

namespace quorva::test {
namespace {

class HistoryOnFolder : public StateOnFolder {
protected:
    std::unique_ptr<HistoryController> history;

    void SetUp() override {
        StateOnFolder::SetUp();
        start();
        history = std::make_unique<HistoryController>(
            HistoryCalendar(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
            [this] { return clock->now(); });
        history->setAppState(state.get());
        settle();
    }
    void TearDown() override {
        history.reset();
        StateOnFolder::TearDown();
    }

    TimeRecord add(QDateTime start, int minutes, std::optional<QUuid> tag = std::nullopt) {
        return sideService().createManualRecord(start, start.addSecs(minutes * 60), tag, std::nullopt, {});
    }
    QList<QDateTime> shownStarts() const {
        QList<QDateTime> starts;
        for (const TimeRecord& record : history->filteredRecords())
            starts.append(record.startTime());
        return starts;
    }
};

TEST_F(HistoryOnFolder, StartsOnTheCurrentMonthAndLoadsItsWholeLastDayButNotTheNext) {
    EXPECT_EQ(history->startDate(), utc(2025, 3, 1));
    EXPECT_EQ(history->endDate(), utc(2025, 3, 31, 23, 59, 59));
    EXPECT_EQ(history->rangeCaption(), QStringLiteral("Current Month"));

    add(utc(2025, 3, 2, 9), 30);
    add(utc(2025, 3, 31, 23, 59, 59).addMSecs(500), 10); // the last moment of the last day is in
    add(utc(2025, 4, 1), 10); // the first moment of the next month is not: April shows it
    add(utc(2025, 4, 1, 0, 0, 1), 10);
    add(utc(2025, 2, 28, 23, 59, 59), 10);
    history->reload();
    settle();
    EXPECT_EQ(shownStarts(),
              (QList<QDateTime>{utc(2025, 3, 31, 23, 59, 59).addMSecs(500), utc(2025, 3, 2, 9)}));
    EXPECT_EQ(history->monthGroups().size(), 1) << "a March range shows no April row";
}

// The main window starts the state's first load while it builds its views, the history among
// them: the window draws what that load published (the running timers, today) before the history
// reads its range, and reads it once, not before the load and again after it.
TEST_F(HistoryOnFolder, WaitsForTheFirstLoadToBeDrawnBeforeReadingOnce) {
    add(utc(2025, 3, 2, 9), 30);
    auto drawn = std::make_shared<QPromise<void>>();
    drawn->start();
    state->setViewsDrawn([drawn] { return drawn->future(); });
    history.reset();
    QCoro::Task<> load = state->loadData();
    history = std::make_unique<HistoryController>(
        HistoryCalendar(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
        [this] { return clock->now(); });
    history->setAppState(state.get());
    settle();
    EXPECT_GE(state->historyRevision(), 1) << "the load has published";
    EXPECT_EQ(history->loadsStarted(), 0) << "nothing is read before the window has drawn it";
    EXPECT_TRUE(state->isLoading()) << "nor the whole history for the tags' last use";
    EXPECT_TRUE(shownStarts().isEmpty());

    drawn->finish();
    settle();
    EXPECT_EQ(history->loadsStarted(), 1);
    EXPECT_EQ(shownStarts(), QList<QDateTime>{utc(2025, 3, 2, 9)});
    EXPECT_FALSE(state->isLoading());

    // Later loads (a refresh, a change on disk) wait for no frame.
    auto never = std::make_shared<QPromise<void>>();
    never->start();
    state->setViewsDrawn([never] { return never->future(); });
    add(utc(2025, 3, 4, 9), 30);
    run(state->loadData());
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(shownStarts(), (QList<QDateTime>{utc(2025, 3, 4, 9), utc(2025, 3, 2, 9)}));
}

// A first load that publishes nothing (today's month cannot be read) leaves the history to read
// what it can once the load has ended.
TEST_F(HistoryOnFolder, ReadsOnceAFailedFirstLoadHasEnded) {
    add(utc(2025, 3, 2, 9), 30);
    facade().failRecordReads = QStringLiteral("The month file is locked");
    history.reset();
    QCoro::Task<> load = state->loadData();
    history = std::make_unique<HistoryController>(
        HistoryCalendar(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
        [this] { return clock->now(); });
    history->setAppState(state.get());
    for (int round = 0; round < 100 && state->isLoading(); ++round) {
        deliver();
        executor().runAll();
    }
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->historyRevision(), 0);
    // The file is readable again by the time the history reads it.
    facade().failRecordReads.reset();
    settle();
    EXPECT_EQ(history->loadsStarted(), 1);
    EXPECT_EQ(shownStarts(), QList<QDateTime>{utc(2025, 3, 2, 9)});
}

TEST_F(HistoryOnFolder, OnlyTheNewestRangeIsShownWhenLoadsOverlap) {
    add(utc(2025, 1, 10, 9), 30);
    add(utc(2025, 2, 10, 9), 30);
    history->setRange(utc(2025, 1, 1), utc(2025, 1, 31, 23, 59, 59));
    deliver(); // January's load is queued
    history->setRange(utc(2025, 2, 1), utc(2025, 2, 28, 23, 59, 59));
    settle(); // both finish, January's first
    EXPECT_EQ(shownStarts(), QList<QDateTime>{utc(2025, 2, 10, 9)});
}

TEST_F(HistoryOnFolder, AnOpenEditorOrExportSuspendsReloadsAndClosingReloadsOnce) {
    const TimeRecord record = add(utc(2025, 3, 3, 9), 30);
    history->reload();
    settle();
    history->setEditingRecordId(UuidText::format(record.id()));
    const int before = history->loadsStarted();
    run(state->startTimer(std::nullopt, std::nullopt));
    run(state->stopAllTimers());
    run(state->loadData());
    EXPECT_EQ(history->loadsStarted(), before);
    history->setEditingRecordId(QString());
    settle();
    EXPECT_EQ(history->loadsStarted(), before + 1);

    history->setExportOpen(true);
    run(state->loadData());
    EXPECT_EQ(history->loadsStarted(), before + 1);
    history->setExportOpen(false);
    settle();
    EXPECT_EQ(history->loadsStarted(), before + 2);
}

TEST_F(HistoryOnFolder, DeletingTheEditedRecordClosesItsEditor) {
    const TimeRecord kept = add(utc(2025, 3, 3, 9), 30);
    const TimeRecord deleted = add(utc(2025, 3, 4, 9), 80);
    history->reload();
    settle();
    EXPECT_EQ(history->totalText(), QStringLiteral("Total: 1h 50m"));
    history->setEditingRecordId(UuidText::format(deleted.id()));
    CommandResult* result = history->deleteRecord(UuidText::format(deleted.id()));
    settle();
    EXPECT_TRUE(result->isDone());
    EXPECT_EQ(result->error(), QString());
    EXPECT_EQ(history->editingRecordId(), QString());
    EXPECT_EQ(shownStarts(), QList<QDateTime>{kept.startTime()});
    delete result;
}

TEST_F(HistoryOnFolder, TheHeaderPickersNeverReverseTheRange) {
    history->setStartDate(utc(2025, 4, 5, 10));
    EXPECT_EQ(history->endDate(), utc(2025, 4, 5, 23, 59, 59));
    history->setEndDate(utc(2025, 3, 20, 8));
    EXPECT_EQ(history->startDate(), utc(2025, 3, 20));
    EXPECT_LE(history->startDate(), history->endDate());
}

} // namespace
} // namespace quorva::test
