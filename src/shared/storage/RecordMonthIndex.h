#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace quorva {

// Which month documents held which records when each month was last read or saved. It lets an
// update find the old copy of a record that moved month, and a delete find every copy, without
// reading every month file. The two maps are kept inverse to each other.
class RecordMonthIndex {
public:
    // Replaces the month's entries by the given record identifiers.
    void indexMonth(const QString& monthKey, const QSet<QUuid>& recordIds);
    // The same from identifiers in ascending order, kept as given and searched when asked: a month
    // known from its summary costs nothing until a record is looked up.
    void indexMonthSorted(const QString& monthKey, std::shared_ptr<const std::vector<QUuid>> sortedIds);
    void removeMonth(const QString& monthKey);
    void clear();

    QSet<QString> monthsOf(const QUuid& recordId) const;
    bool isIndexed(const QString& monthKey) const {
        return m_monthRecords.contains(monthKey) || m_sortedMonths.contains(monthKey);
    }
    QSet<QUuid> recordsOf(const QString& monthKey) const;
    bool isEmpty() const {
        return m_monthRecords.isEmpty() && m_recordMonths.isEmpty() && m_sortedMonths.isEmpty();
    }

private:
    // A record almost always lies in one month: keep that one without an allocation of its own.
    using Months = QVarLengthArray<QString, 1>;

    void addMonth(const QUuid& id, const QString& monthKey);
    void dropMonth(const QUuid& id, const QString& monthKey);

    QHash<QUuid, Months> m_recordMonths;
    QHash<QString, QSet<QUuid>> m_monthRecords;
    // Months indexed from sorted lists; a month is in these or in the two maps above, never both.
    QHash<QString, std::shared_ptr<const std::vector<QUuid>>> m_sortedMonths;
};

} // namespace quorva
