/*
 * Filters the records once with includes() and derives the report sections from that one list of
 * pointers: the tag chart, the table rows, the overall total, the day items and the commented
 * records. TagSums does the grouping for both the chart and the days, and findTag() resolves ids
 * against a map built at the start. The clock's time is passed to record->duration() wherever
 * hours or duration texts are made.
 */
#include "shared/reports/ReportDataBuilder.h"

#include "shared/reports/IcuDateFormat.h"
#include "shared/utilities/DurationFormatter.h"
#include "shared/utilities/UnicodeText.h"

#include <QHash>

#include <algorithm>

namespace quorva {
namespace {

const QString kUntagged = QStringLiteral("Untagged");
const QString kUntaggedColor = QStringLiteral("#808080");

using TagMap = QHash<QUuid, Tag>;

// Per-tag sums in the order tags first appear, so equal sums keep a stable order.
struct TagSums {
    // Parallel lists: hours[i] belongs to keys[i], so both grow together in add(). An empty key is
    // a valid group of its own, the untagged records.
    QList<std::optional<QUuid>> keys;
    QList<double> hours;

    void add(const std::optional<QUuid>& key, double value) {
        const qsizetype index = keys.indexOf(key);
        if (index < 0) {
            keys.append(key);
            hours.append(value);
        } else {
            hours[index] += value;
        }
    }

    // Indices, largest sum first.
    QList<qsizetype> order() const {
        QList<qsizetype> indices;
        for (qsizetype i = 0; i < keys.size(); ++i)
            indices.append(i);
        // Sorts positions rather than the lists, which keeps the pairs intact. Sums of {2, 5, 2}
        // give {1, 0, 2}: the equal sums stay in order of appearance.
        std::stable_sort(indices.begin(), indices.end(),
                         [this](qsizetype a, qsizetype b) { return hours[a] > hours[b]; });
        return indices;
    }
};

// Returns null both for a record without a tag and for an id the map doesn't hold. The pointer
// leads into tagMap, so the map must not change while it is in use.
const Tag* findTag(const TagMap& tagMap, const std::optional<QUuid>& tagId) {
    if (!tagId)
        return nullptr;
    const auto it = tagMap.constFind(*tagId);
    return it == tagMap.constEnd() ? nullptr : &it.value();
}

QList<const TimeRecord*> newestFirst(QList<const TimeRecord*> records) {
    std::stable_sort(records.begin(), records.end(), [](const TimeRecord* a, const TimeRecord* b) {
        return a->startTime() > b->startTime();
    });
    return records;
}

QList<ReportDayItem> buildDayItems(const QList<const TimeRecord*>& included, const TagMap& tagMap,
                                   const ClosedDateRange& range, const ReportLocale& locale,
                                   const ReportDataBuilder::Clock& now) {
    // A record counts wholly towards the local day it starts on: two hours begun at 23:00 add 2 to
    // that day and nothing to the next.
    QHash<QDate, TagSums> sums;
    for (const TimeRecord* record : included)
        sums[locale.localDate(record->startTime())].add(record->tagId(), record->duration(now()) / 3600);

    QList<ReportDayItem> days;
    const QDate last = locale.localDate(range.upperBound);
    // Both end days are included and days without records get an item with zero hours, so 1 to 3
    // March gives three items. isValid() stops the loop for an invalid day, which sorts before
    // `last` and stays invalid after addDays().
    for (QDate day = locale.localDate(range.lowerBound); day.isValid() && day <= last; day = day.addDays(1)) {
        ReportDayItem item{locale.startOfDay(day), 0, {}};
        const auto daySums = sums.constFind(day);
        if (daySums != sums.constEnd()) {
            for (qsizetype index : daySums->order()) {
                const Tag* tag = findTag(tagMap, daySums->keys[index]);
                ReportDayTagSegment segment;
                if (tag) {
                    segment.tagName = tag->name();
                    segment.tagColor = tag->color();
                }
                segment.hours = daySums->hours[index];
                item.totalHours += segment.hours;
                item.tagSegments.append(segment);
            }
        }
        days.append(item);
    }
    return days;
}

QList<ReportCommentItem> buildCommentItems(const QList<const TimeRecord*>& included, const TagMap& tagMap) {
    QList<const TimeRecord*> commented;
    for (const TimeRecord* record : included) {
        // A comment of whitespace alone doesn't qualify a record, though an image does.
        const bool hasComment = record->comment() && !UnicodeText::trimmed(*record->comment()).isEmpty();
        if (hasComment || !record->images().isEmpty())
            commented.append(record);
    }
    QList<ReportCommentItem> items;
    for (const TimeRecord* record : newestFirst(commented)) {
        ReportCommentItem item;
        item.recordId = record->id();
        item.date = record->startTime();
        if (const Tag* tag = findTag(tagMap, record->tagId())) {
            item.tagName = tag->name();
            item.tagColor = tag->color();
        }
        item.comment = record->comment().value_or(QString());
        item.imageFilenames = record->images();
        items.append(item);
    }
    return items;
}

} // namespace

// An unset tagIds lets every tag through, while a set but empty one lets none through. Untagged
// records depend on includeUntagged alone, once the date fits.
bool ReportDataBuilder::includes(const ReportOptions& options, const TimeRecord& record) {
    if (!options.dateRange.contains(record.startTime()))
        return false;
    if (record.tagId())
        return !options.tagIds || options.tagIds->contains(*record.tagId());
    return options.includeUntagged;
}

QString ReportDataBuilder::durationText(double seconds) {
    return DurationFormatter::compactFormat(seconds);
}

ReportData ReportDataBuilder::build(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options, const ReportLocale& locale,
                                    const Clock& clock) {
    // An empty std::function converts to false and throws when called, so the default is put in
    // place before anything uses `now`.
    const Clock now = clock ? clock : Clock([] { return QDateTime::currentDateTimeUtc(); });

    TagMap tagMap;
    for (const Tag& tag : tags) {
        // The first tag wins when ids repeat; insert() alone would replace it with the last.
        if (!tagMap.contains(tag.id()))
            tagMap.insert(tag.id(), tag);
    }

    QList<const TimeRecord*> included;
    for (const TimeRecord& record : records) {
        if (includes(options, record))
            included.append(&record);
    }

    ReportData data;
    data.title = options.title;

    TagSums chartSums;
    for (const TimeRecord* record : included)
        chartSums.add(record->tagId(), record->duration(now()) / 3600);
    const QList<qsizetype> chartOrder = chartSums.order();
    // Groups after the fifth are left out of the chart but still count in totalHours below.
    for (qsizetype i = 0; i < std::min<qsizetype>(chartOrder.size(), 5); ++i) {
        const qsizetype index = chartOrder[i];
        const Tag* tag = findTag(tagMap, chartSums.keys[index]);
        data.chartData.append(
            {tag ? tag->name() : kUntagged, chartSums.hours[index], tag ? tag->color() : kUntaggedColor});
    }

    const IcuDateFormat rowDate =
        IcuDateFormat::pattern(QStringLiteral("yyyy-MM-dd"), locale.icuLocaleId(), locale.timeZone());
    // The rows come a day at a time, and every row of a day shows the same date: formatting it once a
    // day keeps a long range from spending most of its time in the date formatter.
    QDateTime dayStart;
    QDateTime nextDayStart;
    QString dayText;
    data.records.reserve(included.size());
    for (const TimeRecord* record : newestFirst(included)) {
        const QDateTime& start = record->startTime();
        // The cached text belongs to the day from dayStart up to, but not including, nextDayStart.
        // It is made again for a row outside that span and for the first row, when dayStart is
        // still invalid. Both bounds come from startOfDay(), so days of 23 or 25 hours work too.
        if (!dayStart.isValid() || start < dayStart || !(start < nextDayStart)) {
            const QDate day = locale.localDate(start);
            dayStart = locale.startOfDay(day);
            nextDayStart = locale.startOfDay(day.addDays(1));
            dayText = rowDate.format(start);
        }
        const Tag* tag = findTag(tagMap, record->tagId());
        // An unresolved tag leaves the name empty here, unlike the chart, which says "Untagged";
        // the fallback colour is the same.
        data.records.append({dayText, tag ? tag->name() : QString(), tag ? tag->color() : kUntaggedColor,
                             durationText(record->duration(now())), record->comment()});
    }

    double totalSeconds = 0;
    for (const TimeRecord* record : included)
        totalSeconds += record->duration(now());
    data.totalHours = totalSeconds / 3600;

    const IcuDateFormat rangeDate = IcuDateFormat::mediumDate(locale.icuLocaleId(), locale.timeZone());
    data.dateRange = rangeDate.format(options.dateRange.lowerBound) + QStringLiteral(" - ") +
                     rangeDate.format(options.dateRange.upperBound);
    data.dayItems = buildDayItems(included, tagMap, options.dateRange, locale, now);
    data.commentItems = buildCommentItems(included, tagMap);
    return data;
}

} // namespace quorva
