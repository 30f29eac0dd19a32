#include "shared/storage/RecordMonthIndex.h"

#include <algorithm>

namespace quorva {

void RecordMonthIndex::addMonth(const QUuid& id, const QString& monthKey) {
    Months& months = m_recordMonths[id];
    if (!months.contains(monthKey))
        months.append(monthKey);
}

void RecordMonthIndex::dropMonth(const QUuid& id, const QString& monthKey) {
    const auto found = m_recordMonths.find(id);
    if (found == m_recordMonths.end())
        return;
    Months& months = found.value();
    months.erase(std::remove(months.begin(), months.end(), monthKey), months.end());
    if (!months.isEmpty())
        return;
    m_recordMonths.erase(found);
    // A hash never shrinks by itself: once months of a large import are handed over to their filters,
    // the table sized for all their records would stay. Shrinking only well below its capacity keeps
    // the rehashing at a small part of the removals; a table of one span is as small as it gets.
    constexpr qsizetype smallestCapacity = 64;
    if (m_recordMonths.capacity() > smallestCapacity && m_recordMonths.size() < m_recordMonths.capacity() / 8)
        m_recordMonths.squeeze();
}

void RecordMonthIndex::indexMonth(const QString& monthKey, const QSet<QUuid>& recordIds) {
    m_filteredMonths.remove(monthKey);
    // Months are indexed again after every save, usually with one record more or less: change only
    // the difference.
    const auto existing = m_monthRecords.find(monthKey);
    if (existing == m_monthRecords.end()) {
        m_monthRecords.insert(monthKey, recordIds);
        for (const QUuid& id : recordIds)
            addMonth(id, monthKey);
        return;
    }
    for (const QUuid& id : std::as_const(existing.value())) {
        if (!recordIds.contains(id))
            dropMonth(id, monthKey);
    }
    for (const QUuid& id : recordIds) {
        if (!existing.value().contains(id))
            addMonth(id, monthKey);
    }
    existing.value() = recordIds;
}

void RecordMonthIndex::indexMonthFiltered(const QString& monthKey,
                                          std::shared_ptr<const RecordIdFilter> filter) {
    removeMonth(monthKey);
    m_filteredMonths.insert(monthKey, std::move(filter));
}

void RecordMonthIndex::removeMonth(const QString& monthKey) {
    m_filteredMonths.remove(monthKey);
    const auto found = m_monthRecords.constFind(monthKey);
    if (found == m_monthRecords.constEnd())
        return;
    const QSet<QUuid> ids = found.value();
    m_monthRecords.erase(found);
    for (const QUuid& id : ids)
        dropMonth(id, monthKey);
}

void RecordMonthIndex::clear() {
    m_recordMonths.clear();
    m_monthRecords.clear();
    m_filteredMonths.clear();
}

QSet<QString> RecordMonthIndex::monthsOf(const QUuid& recordId) const {
    const auto found = m_recordMonths.constFind(recordId);
    if (found == m_recordMonths.constEnd())
        return {};
    return QSet<QString>(found.value().begin(), found.value().end());
}

QStringList RecordMonthIndex::monthsThatMayHold(const QUuid& recordId) const {
    QStringList months;
    if (m_filteredMonths.isEmpty())
        return months;
    const RecordIdFilter::Probe probe = RecordIdFilter::probeOf(recordId);
    for (auto it = m_filteredMonths.cbegin(); it != m_filteredMonths.cend(); ++it) {
        if (it.value()->mayContain(probe))
            months.append(it.key());
    }
    months.sort();
    return months;
}

} // namespace quorva
