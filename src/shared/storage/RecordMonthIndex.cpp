#include "shared/storage/RecordMonthIndex.h"

namespace quorva {

void RecordMonthIndex::indexMonth(const QString& monthKey, const QSet<QUuid>& recordIds) {
    // Months are indexed again after every save, usually with one record more or less: change only
    // the difference.
    const auto existing = m_monthRecords.find(monthKey);
    if (existing == m_monthRecords.end()) {
        m_monthRecords.insert(monthKey, recordIds);
        for (const QUuid& id : recordIds)
            m_recordMonths[id].insert(monthKey);
        return;
    }
    for (const QUuid& id : std::as_const(existing.value())) {
        if (recordIds.contains(id))
            continue;
        const auto months = m_recordMonths.find(id);
        if (months == m_recordMonths.end())
            continue;
        months->remove(monthKey);
        if (months->isEmpty())
            m_recordMonths.erase(months);
    }
    for (const QUuid& id : recordIds) {
        if (!existing.value().contains(id))
            m_recordMonths[id].insert(monthKey);
    }
    existing.value() = recordIds;
}

void RecordMonthIndex::removeMonth(const QString& monthKey) {
    const auto found = m_monthRecords.constFind(monthKey);
    if (found == m_monthRecords.constEnd())
        return;
    const QSet<QUuid> ids = found.value();
    m_monthRecords.erase(found);
    for (const QUuid& id : ids) {
        const auto months = m_recordMonths.find(id);
        if (months == m_recordMonths.end())
            continue;
        months->remove(monthKey);
        if (months->isEmpty())
            m_recordMonths.erase(months);
    }
}

void RecordMonthIndex::clear() {
    m_recordMonths.clear();
    m_monthRecords.clear();
}

} // namespace quorva
