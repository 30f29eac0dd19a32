#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "MainViewSupport.h"
#include "app/main/MainModels.h"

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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const TimeRecord early(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 6, 30), {}, "early", {},
                           {});
    const TimeRecord sameStart(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 7, 20), {}, "same",
                               {}, {});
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

// The state files a renamed or recoloured tag under its identifier after the list itself; the
// rows must show the tag as it is now, not as it was.
TEST_F(MainModelsOnFolder, RowsShowARenamedTagAtOnce) {
    std::optional<Tag> tag;
    run([&]() -> QCoro::Task<> { tag = co_await state->createTag(QStringLiteral("Research")); }());
    ASSERT_TRUE(tag);
    RunningTimersModel running;
    TodayRecordsModel today;
    QAbstractItemModelTester runningTester(&running, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester todayTester(&today, QAbstractItemModelTester::FailureReportingMode::Fatal);
    startTimerNow("live", tag->id());
    const TimeRecord done(QUuid::createUuid(), local(2025, 3, 7, 6), local(2025, 3, 7, 6, 30), tag->id(), "done", {}, {});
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

} // namespace
} // namespace quorva::test
