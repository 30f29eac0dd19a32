// Writes a history for the start + stop benchmark: YEARS years of finished records, ten a day, up to
// the current month, which holds 1,000 spread over its days (or CURRENT_MONTH_RECORDS; 10 times its
// days is ten a day), of which those that end today or later are left out. Each record is started
// and stopped in a change of its own by an actor of its own, as the app writes them.
//
//     timer_history YEARS QUORVA_FOLDER [CURRENT_MONTH_RECORDS]

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

#include <cstdio>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/StorageFiles.h"

using namespace quorva;

namespace {

constexpr int recordsPerDay = 10;
constexpr int currentMonthRecords = 1000;
constexpr qint64 recordSeconds = 1500;

struct Interval {
    QDateTime start;
    QDateTime end;
};

std::vector<Interval> intervalsOf(YearMonth month, int count) {
    std::vector<Interval> intervals;
    const int days = QDate(month.year, month.month, 1).daysInMonth();
    for (int i = 0; i < count; ++i) {
        const int day = 1 + i * days / count;
        const QDateTime start = QDateTime(QDate(month.year, month.month, day), QTime(0, 0), QTimeZone::utc())
                                    .addSecs(8 * 3600 + (i % recordsPerDay) * 1800);
        intervals.push_back({start, start.addSecs(recordSeconds)});
    }
    return intervals;
}

void writeQuorvaMonth(const DataFolderLayout& layout, YearMonth month, const std::vector<Interval>& intervals,
                      const QUuid& tagId) {
    const SharedDocument document = AutomergeDocument::create();
    for (const Interval& interval : intervals) {
        document->setActor(automerge::ActorId::random());
        TimeRecord record(QUuid::createUuid(), interval.start, std::nullopt, tagId,
                          QStringLiteral("Working on the quarterly report"), {}, {});
        const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, automerge::ROOT, record);
        document->commit(interval.start.toSecsSinceEpoch());
        record.setEndTime(interval.end);
        view.update(record);
        document->commit(interval.end.toSecsSinceEpoch());
    }
    StorageFiles::ensureDirectoryExists(layout.yearPath(month.year));
    StorageFiles::writeAtomically(layout.recordDocumentPath(month.year, month.month),
                                  AutomergeDocument::save(*document));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: timer_history YEARS QUORVA_FOLDER [CURRENT_MONTH_RECORDS]\n");
        return 2;
    }
    const int currentRecords = arguments.size() == 4 ? arguments[3].toInt() : currentMonthRecords;
    const int years = arguments[1].toInt();
    const DataFolderLayout layout(arguments[2]);
    try {
        const QDate today = QDate::currentDate();
        const YearMonth current{today.year(), today.month()};
        const QUuid tagId = QUuid::createUuid();
        for (int back = years * 12; back >= 1; --back) {
            const QDate first = QDate(current.year, current.month, 1).addMonths(-back);
            const YearMonth month{first.year(), first.month()};
            const std::vector<Interval> intervals = intervalsOf(month, first.daysInMonth() * recordsPerDay);
            writeQuorvaMonth(layout, month, intervals, tagId);
        }
        // The current month's records end before today, so that the timer started next is the only
        // open interval.
        std::vector<Interval> intervals = intervalsOf(current, currentRecords);
        const QDateTime startOfToday = QDateTime(today, QTime(0, 0), QTimeZone::utc());
        std::erase_if(intervals, [&](const Interval& interval) { return interval.end > startOfToday; });
        writeQuorvaMonth(layout, current, intervals, tagId);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "timer_history: %s\n", error.what());
        return 1;
    }
    return 0;
}
