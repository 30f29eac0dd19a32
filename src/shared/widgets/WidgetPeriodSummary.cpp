/*
 * Shortens a summary's rows to a limit without losing time.
 */
#include "shared/widgets/WidgetPeriodSummary.h"

namespace quorva {

QList<WidgetPeriodSummary::Row> WidgetPeriodSummary::rows(int limit) const {
    if (limit <= 0)
        return {};
    if (m_rows.size() <= limit)
        return m_rows;
    // With limit 3, durations 50, 30, 15 and 5 become 50, 30 and "Other" with 20.
    QList<Row> result = m_rows.first(limit - 1);
    double folded = 0;
    for (qsizetype i = limit - 1; i < m_rows.size(); ++i)
        folded += m_rows.at(i).duration;
    result.append(Row{QString::fromLatin1(otherRowId), QString::fromLatin1(otherName), std::nullopt, folded});
    return result;
}

} // namespace quorva
