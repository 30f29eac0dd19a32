#include "DemoRecords.h"

#include <QDateTime>

#include "shared/tracking/ServiceGraph.h"

namespace quorva::test {

namespace {

struct Entry {
    int tag;
    int startMinutes; // after midnight, the first at 8:30
    int lengthMinutes;
    const char* comment;
};

const Entry day[] = {
    {0, 8 * 60 + 30, 95, "Sprint planning notes"},     {1, 10 * 60 + 15, 50, "Invoice review with Dana"},
    {2, 11 * 60 + 10, 80, "Onboarding flow mock-ups"}, {3, 13 * 60 + 30, 25, ""},
    {0, 14 * 60, 70, "Fix calendar week numbers"},
};

} // namespace

void writeDemoRecords(const QString& folder, const QDateTime& now) {
    const ServiceGraph graph = ServiceGraph::forFolder(folder);
    QList<Tag> tags;
    for (const char* name : {"Development", "Finance", "Design", "Email"})
        tags.append(graph.tracking->createTag(QString::fromUtf8(name)).result());

    const QDate today = now.date();
    // Today's day starts 7.5 hours before now and ends 50 minutes before it, whatever the hour. Before
    // 7:30 that would begin yesterday, and the window would show no record of today: the day is then
    // shrunk into the time since midnight, so that every record still starts today and ends before now.
    constexpr qint64 todaysSpan = 60LL * (7 * 60 + 30);
    const qint64 sinceMidnight = today.startOfDay(now.timeZone()).secsTo(now);
    const double todaysScale = sinceMidnight < todaysSpan ? double(sinceMidnight) / double(todaysSpan) : 1.0;
    const QDateTime todaysStart = now.addMSecs(-qint64(double(todaysSpan) * 1000.0 * todaysScale));
    for (int back = 6; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        const double scale = back > 0 ? 1.0 : todaysScale;
        for (const Entry& entry : day) {
            // Earlier days follow the clock.
            const QDateTime dayStart =
                back > 0 ? date.startOfDay().addSecs(60LL * (8 * 60 + 30 + back * 7)) : todaysStart;
            const auto scaled = [scale](qint64 minutes) { return qint64(double(minutes) * 60000.0 * scale); };
            const QDateTime start = dayStart.addMSecs(scaled(entry.startMinutes - (8 * 60 + 30)));
            const QDateTime end = start.addMSecs(scaled(entry.lengthMinutes - back * 3));
            const QString comment = QString::fromUtf8(entry.comment);
            graph.tracking
                ->createManualRecord(start, end, tags[entry.tag].id(),
                                     comment.isEmpty() ? std::nullopt : std::optional<QString>(comment), {})
                .waitForFinished();
        }
    }
    graph.tracking
        ->createManualRecord(now.addSecs(-47 * 60), std::nullopt, tags[0].id(),
                             QStringLiteral("Release notes for 0.1"), {})
        .waitForFinished();
    graph.tracking->createManualRecord(now.addSecs(-12 * 60), std::nullopt, tags[2].id(), std::nullopt, {})
        .waitForFinished();
}

} // namespace quorva::test
