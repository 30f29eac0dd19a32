#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVarLengthArray>

#include <memory>

#include "shared/storage/RecordIdFilter.h"

namespace quorva {

// Which month documents held which records when each month was last read or saved. It lets an
// update find the old copy of a record that moved month, and a delete find every copy, without
// reading every month file. The two maps are kept inverse to each other.
class RecordMonthIndex {
public:
    // Replaces the month's entries by the given record identifiers.
    void indexMonth(const QString& monthKey, const QSet<QUuid>& recordIds);
    // The month as known from its summary: only a filter that may rule a record out. Such a month is
    // not in monthsOf() and has no recordsOf(); monthsThatMayHold() names it until it is indexed
    // from its document.
    void indexMonthFiltered(const QString& monthKey, std::shared_ptr<const RecordIdFilter> filter);
    void removeMonth(const QString& monthKey);
    void clear();

    QSet<QString> monthsOf(const QUuid& recordId) const;
    QStringList monthsThatMayHold(const QUuid& recordId) const;
    bool isIndexed(const QString& monthKey) const {
        return m_monthRecords.contains(monthKey) || m_filteredMonths.contains(monthKey);
    }
    // Whether the month's records are listed one by one, rather than known from a filter only.
    bool listsRecordsOf(const QString& monthKey) const { return m_monthRecords.contains(monthKey); }
    QSet<QUuid> recordsOf(const QString& monthKey) const { return m_monthRecords.value(monthKey); }
    bool isEmpty() const {
        return m_monthRecords.isEmpty() && m_recordMonths.isEmpty() && m_filteredMonths.isEmpty();
    }

private:
    // A record almost always lies in one month: keep that one without an allocation of its own.
    using Months = QVarLengthArray<QString, 1>;

    void addMonth(const QUuid& id, const QString& monthKey);
    void dropMonth(const QUuid& id, const QString& monthKey);

    QHash<QUuid, Months> m_recordMonths;
    QHash<QString, QSet<QUuid>> m_monthRecords;
    // A month is in these or in the two maps above, never both.
    QHash<QString, std::shared_ptr<const RecordIdFilter>> m_filteredMonths;
};

} // namespace quorva
