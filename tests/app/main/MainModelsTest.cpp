#include <QSignalSpy>

#include "../LogCapture.h"
#include "MainViewSupport.h"
#include "app/main/MainModels.h"
#include "support/RowSignalChecks.h"

namespace quorva::test {
namespace {

using MainModelsOnFolder = MainViewOnFolder;

QStringList comments(const KeyedListModel& model) {
    QStringList texts;
    for (const QVariant& row : model.rows())
        texts.append(row.toMap().value("comment").toString());
    return texts;
}

TEST_F(MainModelsOnFolder, RunningTimersFollowTheStateRowByRow) {
    RunningTimersModel model;
    checkRowSignals(model);
    const TimeRecord a = startTimerNow("A");
    const TimeRecord b = startTimerNow("B");
    const TimeRecord c = startTimerNow("C");
    EXPECT_EQ(comments(model), (QStringList{"A", "B", "C"}));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    run(state->stopTimer(b));
    EXPECT_EQ(comments(model), (QStringList{"A", "C"}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);

    state->setRunningTimers({c, a});
    EXPECT_EQ(comments(model), (QStringList{"C", "A"}));
    EXPECT_EQ(inserted.count(), 0);
}

TEST_F(MainModelsOnFolder, TodayKeepsFinishedRecordsNewestFirstAndCountsRunningOnesInTheTotal) {
    TodayRecordsModel model;
    checkRowSignals(model);
    const TimeRecord early(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 6, 30), {}, "early",
                           {}, {});
    const TimeRecord sameStart(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 7, 20), {},
                               "same", {}, {});
    const TimeRecord running(QUuid::createUuid(), local(2025, 3, 7, 8, 30), std::nullopt, {}, "running", {},
                             {});
    state->setTodayRecords({early, running, sameStart, early});
    EXPECT_EQ(comments(model), (QStringList{"early", "same"}));
    // 30 min + 1 h 20 min + the running half hour up to 09:00.
    EXPECT_EQ(model.totalText(), QStringLiteral("2h 20m"));

    TimeRecord edited = sameStart;
    edited.setComment(QStringLiteral("renamed"));
    EXPECT_TRUE(model.updateRecord(edited.toJson().toVariantMap()));
    EXPECT_EQ(comments(model), (QStringList{"early", "renamed"}));
    EXPECT_FALSE(model.updateRecord(running.toJson().toVariantMap()));
}

// Deleting and discarding records and moving one of today's to another day is ordinary work: with
// the default logging it writes nothing (the record files of the old layout that a folder never
// had, the row that left today).
TEST_F(MainModelsOnFolder, OrdinaryWorkWritesNoWarnings) {
    TodayRecordsModel model;
    const TimeRecord kept =
        addFinished(local(2025, 3, 7, 6), local(2025, 3, 7, 6, 30), QStringLiteral("kept"));
    const TimeRecord gone =
        addFinished(local(2025, 3, 7, 7), local(2025, 3, 7, 7, 30), QStringLiteral("gone"));
    reload();
    const TimeRecord running = startTimerNow(QStringLiteral("scrap"));
    LogCapture log;
    run(state->softDeleteRecord(gone));
    run(state->softDeleteRecord(running));
    TimeRecord moved = kept;
    moved.setStartTime(local(2025, 3, 6, 6));
    moved.setEndTime(local(2025, 3, 6, 6, 30));
    run(state->updateRecordThrowing(moved));
    EXPECT_FALSE(model.updateRecord(moved.toJson().toVariantMap()));
    ASSERT_EQ(state->pendingDeletions().size(), 2);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

// The state files a renamed or recoloured tag under its identifier after the list itself; the
// rows must show the tag as it is now, not as it was.
TEST_F(MainModelsOnFolder, RowsShowARenamedTagAtOnce) {
    std::optional<Tag> tag;
    run([&]() -> QCoro::Task<> { tag = co_await state->createTag(QStringLiteral("Research")); }());
    ASSERT_TRUE(tag);
    RunningTimersModel running;
    TodayRecordsModel today;
    checkRowSignals(running);
    checkRowSignals(today);
    startTimerNow("live", tag->id());
    const TimeRecord done(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 6, 30), tag->id(),
                          "done", {}, {});
    state->setTodayRecords(state->todayRecords() + QList<TimeRecord>{done});
    auto tagNames = [](const KeyedListModel& model) {
        QStringList names;
        for (const QVariant& row : model.rows())
            names.append(row.toMap().value("tagName").toString());
        return names;
    };
    ASSERT_EQ(tagNames(running), QStringList{"Research"});
    ASSERT_EQ(tagNames(today), QStringList{"Research"});
    run(state->renameTag(*tag, QStringLiteral("Studies")));
    EXPECT_EQ(tagNames(running), QStringList{"Studies"});
    EXPECT_EQ(tagNames(today), QStringList{"Studies"});
}

QStringList deletedComments(const PendingDeletionsModel& model) {
    QStringList texts;
    for (const QVariant& row : model.rows())
        texts.append(row.toMap().value("record").toMap().value("comment").toString());
    return texts;
}

// Each deletion adds its row at the end; an undo takes its row out from where it stands, and the
// end of each undo window takes that row alone.
TEST_F(MainModelsOnFolder, PendingDeletionsFollowDeleteUndoAndTheUndoWindow) {
    PendingDeletionsModel model;
    checkRowSignals(model);
    const TimeRecord a = startTimerNow("A");
    const TimeRecord b = startTimerNow("B");
    const TimeRecord c = startTimerNow("C");
    for (const TimeRecord& record : {a, b, c}) {
        run(state->softDeleteRecord(record));
        clock->advance(std::chrono::seconds(10));
        settle();
    }
    ASSERT_EQ(deletedComments(model), (QStringList{"A", "B", "C"}));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    run(state->undoDelete(state->pendingDeletions()[1]));
    EXPECT_EQ(deletedComments(model), (QStringList{"A", "C"}));

    // A's window closes 60 s after its deletion, 30 s from now; C's 20 s later.
    clock->advance(std::chrono::seconds(31));
    settle();
    EXPECT_EQ(deletedComments(model), QStringList{"C"});
    clock->advance(std::chrono::seconds(20));
    settle();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

QStringList messages(const ErrorNoticesModel& model) {
    QStringList texts;
    for (const QVariant& row : model.rows())
        texts.append(row.toMap().value("message").toString());
    return texts;
}

// Notices come at the end, push the oldest out beyond three, move to the end when repeated, and
// leave when dismissed or when their time is up.
TEST_F(MainModelsOnFolder, ErrorNoticesFollowReportsDismissalsAndExpiry) {
    ErrorNoticesModel model;
    checkRowSignals(model);
    for (const char* message : {"one", "two", "three", "four"}) {
        state->reportError(message);
        clock->advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(messages(model), (QStringList{"two", "three", "four"}));
    state->reportError("two");
    EXPECT_EQ(messages(model), (QStringList{"three", "four", "two"}));
    state->dismissError(state->errorNotices()[1]);
    EXPECT_EQ(messages(model), (QStringList{"three", "two"}));

    // Each goes 10 s after it was reported: "three" 2 s before the repeated "two".
    clock->advance(std::chrono::seconds(8));
    settle();
    EXPECT_EQ(messages(model), QStringList{"two"});
    clock->advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace quorva::test
