/*
 * Turns records and tags into one snapshot and publishes it as a file. An update takes the mutex,
 * reads the clock and the calendar once, lets the static makeSnapshot build the data and hands it
 * to writeWidgetData. That step compares the result with the stored file and replaces it only when
 * something besides the timestamp differs. The reload callback runs after the commit, so whatever
 * it triggers finds the new file in place.
 */
#include "shared/widgets/WidgetDataService.h"

#include "shared/models/JsonDecodingError.h"
#include "shared/utilities/Logger.h"
#include "shared/widgets/WidgetDataConstants.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace quorva {

WidgetDataService::WidgetDataService(std::optional<QString> fileURL, Reload reload, Clock clock,
                                     CalendarSource calendar)
    : m_fileURL(std::move(fileURL)), m_reload(std::move(reload)), m_clock(std::move(clock)),
      m_calendar(std::move(calendar)) {
    // Calling an empty std::function throws, so empty sources get their defaults here and
    // updateWidgetData can call both unchecked. m_reload may stay empty and is tested before use.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_calendar)
        m_calendar = &WidgetCalendar::current;
}

bool WidgetDataService::updateWidgetData(const QList<TimeRecord>& runningTimers,
                                         const QList<TimeRecord>& todayRecords,
                                         const QList<TimeRecord>& periodRecords, const QList<Tag>& tags,
                                         const QList<QUuid>& recentTagIds) {
    // Held through the write and the reload callback. QMutex is not recursive, so a reload
    // callback must not call updateWidgetData on the same service: it would deadlock.
    const QMutexLocker lock(&m_mutex);
    const WidgetData snapshot =
        makeSnapshot(runningTimers, todayRecords, periodRecords, tags, recentTagIds, m_clock(), m_calendar());
    return writeWidgetData(snapshot);
}

WidgetData WidgetDataService::makeSnapshot(const QList<TimeRecord>& runningTimers,
                                           const QList<TimeRecord>& todayRecords,
                                           const QList<TimeRecord>& periodRecords, const QList<Tag>& tags,
                                           const QList<QUuid>& recentTagIds, const QDateTime& now,
                                           const WidgetCalendar& calendar) {
    WidgetData data;
    data.runningTimers = WidgetTimer::make(runningTimers, tags);

    for (const TimeRecord& record : todayRecords) {
        if (!record.endTime())
            continue;
        ++data.todayRecordsCount;
        data.todayCompletedDuration += record.duration();
    }

    // Holds pointers into `tags`, which outlives the map. When an id occurs twice the first tag
    // wins, the same rule that `taken` applies below.
    QHash<QUuid, const Tag*> tagsById;
    for (const Tag& tag : tags) {
        if (!tagsById.contains(tag.id()))
            tagsById.insert(tag.id(), &tag);
    }
    // The limit counts identifiers, not tags found: a deleted tag among the first four leaves a gap.
    for (const QUuid& id :
         recentTagIds.first(std::min<qsizetype>(recentTagIds.size(), WidgetDataConstants::maxRecentTags))) {
        if (const Tag* tag = tagsById.value(id, nullptr))
            data.recentTags.append(WidgetTag::from(*tag));
    }

    data.dailyTotals = WidgetData::dailyTotalsFrom(periodRecords, calendar);

    // The set only collects ids; the output comes from walking `tags`, so summaryTags keeps that
    // order. Iterating the QSet instead could change the order between runs, and writeWidgetData
    // would then see a difference where there is none.
    QSet<QUuid> referenced;
    for (const WidgetDayTotal& total : data.dailyTotals) {
        if (total.tagId)
            referenced.insert(*total.tagId);
    }
    for (const TimeRecord& record : runningTimers) {
        if (record.tagId())
            referenced.insert(*record.tagId());
    }
    QSet<QUuid> taken;
    for (const Tag& tag : tags) {
        if (referenced.contains(tag.id()) && !taken.contains(tag.id())) {
            taken.insert(tag.id());
            data.summaryTags.append(WidgetTag::from(tag));
        }
    }

    data.lastUpdated = now;
    return data;
}

bool WidgetDataService::writeWidgetData(const WidgetData& snapshot) {
    if (!m_fileURL) {
        qCCritical(AppLogger::app, "WidgetDataService: no shared container URL");
        return false;
    }

    QFile stored(*m_fileURL);
    if (stored.open(QIODevice::ReadOnly)) {
        const QByteArray storedBytes = stored.readAll();
        stored.close();
        try {
            // Borrowing the stored timestamp leaves only the other content to compare. A snapshot
            // built at 10:05 that otherwise equals the one from 10:00 encodes to the same bytes,
            // so nothing is written and the file keeps 10:00.
            WidgetData unchanged = snapshot;
            unchanged.lastUpdated = WidgetData::decode(storedBytes).lastUpdated;
            if (unchanged.encoded() == storedBytes) {
                qCDebug(AppLogger::app, "WidgetDataService: snapshot unchanged, skipping reload");
                return false;
            }
        } catch (const JsonDecodingError&) {
            // A file we cannot read is simply replaced.
        }
    }

    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in
    // any of the three steps leaves the previous snapshot as it was.
    QSaveFile file(*m_fileURL);
    if (!file.open(QIODevice::WriteOnly) || file.write(snapshot.encoded()) < 0 || !file.commit()) {
        qCCritical(AppLogger::app, "WidgetDataService: failed to write - %s",
                   qUtf8Printable(file.errorString()));
        return false;
    }
    qCInfo(AppLogger::app, "WidgetDataService: updated widget data");
    if (m_reload)
        m_reload();
    return true;
}

QStringList WidgetDataService::widgetKinds() {
    return {WidgetDataConstants::homeWidgetKind, WidgetDataConstants::lockScreenWidgetKind,
            WidgetDataConstants::summaryWidgetKind};
}

void WidgetDataService::reloadWidgetKinds() {
    for (const QString& kind : widgetKinds())
        qCDebug(AppLogger::app, "WidgetDataService: reload %s", qUtf8Printable(kind));
}

} // namespace quorva
