#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorva {

// The rows of one period as a widget lists them, largest first.
class WidgetPeriodSummary {
public:
    struct Row {
        // The tag id's upper-case text, "untagged" or "other".
        QString id;
        QString name;
        std::optional<QString> color;
        // Seconds.
        double duration = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr const char* untaggedName = "Untagged";
    static constexpr const char* unknownTagName = "Unknown tag";
    static constexpr const char* otherName = "Other";
    static constexpr const char* untaggedRowId = "untagged";
    static constexpr const char* otherRowId = "other";

    WidgetPeriodSummary(double total, QList<Row> rows) : m_total(total), m_rows(std::move(rows)) {}

    // Seconds: the sum of the rows' durations.
    double total() const { return m_total; }
    const QList<Row>& rows() const { return m_rows; }
    // At most `limit` rows: when there are more, the last one shown is "Other" and holds the time
    // of every row it replaces. A limit of 0 or less gives none.
    QList<Row> rows(int limit) const;

    friend bool operator==(const WidgetPeriodSummary&, const WidgetPeriodSummary&) = default;

private:
    double m_total;
    QList<Row> m_rows;
};

} // namespace quorva
