#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quorva {

// One bar of the per-tag chart and one row of the legend.
struct ReportChartItem {
    QString tag;
    double hours = 0;
    QString color;

    QJsonObject toJson() const;
    static std::optional<ReportChartItem> fromJson(const QJsonObject& object);
};

// One row of the record table; every text is ready for display.
struct ReportRecordItem {
    QString date;
    QString tag;
    QString tagColor;
    QString duration;
    std::optional<QString> comment;

    QJsonObject toJson() const;
    static std::optional<ReportRecordItem> fromJson(const QJsonObject& object);
};

// One tag's share of a day. Untagged hours, and hours of tags missing from the tag list, have neither
// name nor colour.
struct ReportDayTagSegment {
    std::optional<QString> tagName;
    std::optional<QString> tagColor;
    double hours = 0;

    QJsonObject toJson() const;
    static std::optional<ReportDayTagSegment> fromJson(const QJsonObject& object);
};

struct ReportDayItem {
    QDateTime date; // start of the day in the user's time zone
    double totalHours = 0;
    QList<ReportDayTagSegment> tagSegments;

    QJsonObject toJson() const;
    static std::optional<ReportDayItem> fromJson(const QJsonObject& object);
};

// A record shown in the notes columns: it has a comment or images.
struct ReportCommentItem {
    QUuid recordId;
    QDateTime date;
    std::optional<QString> tagName;
    std::optional<QString> tagColor;
    QString comment; // as stored, untrimmed; empty when the record has none
    QStringList imageFilenames;

    QJsonObject toJson() const;
    static std::optional<ReportCommentItem> fromJson(const QJsonObject& object);
};

// The report payload: built once from records and tags, then drawn.
struct ReportData {
    QString title;
    QString dateRange;
    QList<ReportChartItem> chartData;
    QList<ReportRecordItem> records;
    double totalHours = 0;
    QList<ReportDayItem> dayItems;
    QList<ReportCommentItem> commentItems;

    QJsonObject toJson() const;
    static std::optional<ReportData> fromJson(const QJsonObject& object);
};

} // namespace quorva
