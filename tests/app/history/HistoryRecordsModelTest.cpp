#include <QPointer>
#include <QSignalSpy>

#include <functional>
#include <stdexcept>

#include "HistoryViewSupport.h"
#include "app/history/HistoryRecordsModel.h"
#include "support/RowSignalChecks.h"

namespace quorva::test {
namespace {

// A history day's rows as the day's records grid holds them, changed by what the user does to
// today's records elsewhere.
class HistoryDayRows : public HistoryViewOnFolder {
protected:
    // The rows of the only day shown.
    HistoryRecordsModel* dayRows() const {
        QList<HistoryRecordsModel*> found;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            auto* model = qobject_cast<HistoryRecordsModel*>(item->property("model").value<QObject*>());
            if (model && !found.contains(model))
                found.append(model);
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(harness.window()->contentItem());
        EXPECT_EQ(found.size(), 1);
        return found.value(0);
    }

    static QStringList comments(const HistoryRecordsModel& model) {
        QStringList texts;
        for (const QVariant& row : model.rows())
            texts.append(row.toMap().value("comment").toString());
        return texts;
    }

    TimeRecord todayRecord(const QString& comment) const {
        for (const TimeRecord& record : state->todayRecords())
            if (record.comment() == comment)
                return record;
        throw std::logic_error("no record " + comment.toStdString() + " today");
    }

    void reloaded() {
        settle();
        laidOut();
    }
};

// A change that leaves the day's height alone keeps the day and its rows model: an edit changes its
// row in place, a new start moves it, and a renamed tag shows in its rows. (A record that comes or
// goes changes the height, and the day is built anew.)
TEST_F(HistoryDayRows, FollowEditsMovesAndTagRenamesInPlace) {
    const Tag tag = sideService().createTag(QStringLiteral("Research"));
    addRecord(local(2025, 3, 7, 6), 30, tag.id(), QStringLiteral("six"));
    addRecord(local(2025, 3, 7, 7), 30, std::nullopt, QStringLiteral("seven"));
    addRecord(local(2025, 3, 7, 8), 30, std::nullopt, QStringLiteral("eight"));
    run(state->loadData());
    ASSERT_TRUE(showHistory());
    const QPointer<HistoryRecordsModel> day = dayRows();
    ASSERT_TRUE(day);
    checkRowSignals(*day);
    QSignalSpy reset(day.data(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(day.data(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(day.data(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(day.data(), &QAbstractItemModel::rowsMoved);
    ASSERT_EQ(comments(*day), (QStringList{"eight", "seven", "six"}));

    TimeRecord seven = todayRecord(QStringLiteral("seven"));
    seven.setComment(QStringLiteral("seven, revised"));
    run(state->updateRecordThrowing(seven));
    reloaded();
    ASSERT_TRUE(day) << "the day was built anew";
    EXPECT_EQ(comments(*day), (QStringList{"eight", "seven, revised", "six"}));

    TimeRecord six = todayRecord(QStringLiteral("six"));
    six.setStartTime(local(2025, 3, 7, 8, 40));
    six.setEndTime(local(2025, 3, 7, 8, 50));
    run(state->updateRecordThrowing(six));
    reloaded();
    ASSERT_TRUE(day) << "the day was built anew";
    EXPECT_EQ(comments(*day), (QStringList{"six", "eight", "seven, revised"}));

    run(state->renameTag(tag, QStringLiteral("Studies")));
    reloaded();
    ASSERT_TRUE(day) << "the day was built anew";
    EXPECT_EQ(day->get(0).value("tagName").toString(), QStringLiteral("Studies"));

    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
}

} // namespace
} // namespace quorva::test
