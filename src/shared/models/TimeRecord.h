#pragma once

#include "shared/models/JsonDecodingError.h"
#include "shared/models/TimeRecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace quorva {

// One tracked interval. A record without an end is a running timer; several may run at once.
class TimeRecord {
public:
    using Metadata = QMap<QString, QString>;

    TimeRecord(QUuid id, QDateTime startTime, std::optional<QDateTime> endTime, std::optional<QUuid> tagId,
               std::optional<QString> comment, QStringList images, Metadata metadata);

    const QUuid& id() const { return m_id; }
    const QDateTime& startTime() const { return m_startTime; }
    void setStartTime(const QDateTime& startTime) { m_startTime = startTime; }
    const std::optional<QDateTime>& endTime() const { return m_endTime; }
    void setEndTime(const std::optional<QDateTime>& endTime) { m_endTime = endTime; }
    // Not checked against the tag list.
    const std::optional<QUuid>& tagId() const { return m_tagId; }
    void setTagId(const std::optional<QUuid>& tagId) { m_tagId = tagId; }
    // An absent comment and an empty one are different values.
    const std::optional<QString>& comment() const { return m_comment; }
    void setComment(const std::optional<QString>& comment) { m_comment = comment; }
    // Image file names in attachment order (see imageFilename).
    const QStringList& images() const { return m_images; }
    void setImages(const QStringList& images) { m_images = images; }
    const Metadata& metadata() const { return m_metadata; }
    void setMetadata(const Metadata& metadata) { m_metadata = metadata; }

    bool isRunning() const { return !m_endTime.has_value(); }
    // Seconds from start to end, or to now while running. Negative when the end precedes the
    // start.
    double duration() const;
    double duration(const QDateTime& now) const;

    // The legacy record file name: 2025-03-07_140509.json, in the system zone.
    QString filename() const;
    QString filename(const QTimeZone& timeZone) const;
    // Year and two-digit month of the start, in the given zone (the user's current zone by
    // default): the folders that hold the record's files.
    QStringList directoryComponents(const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;
    // "<record id>_<new random UUID>.<extension>", the extension taken as given.
    QString imageFilename(const QString& extension) const;

    // An error when the record has ended at or before its start; a running record is valid.
    std::optional<TimeRecordError> validateTimeRange() const;
    // The longest comment stored, in UTF-16 code units. A comment is a single value that every
    // change of it copies whole into the month's history, and that the editor lays out in full.
    static constexpr qsizetype maximumCommentLength = 20000;
    bool hasCommentWithinLimit() const { return !m_comment || m_comment->size() <= maximumCommentLength; }
    bool hasValidTimeRange() const { return !validateTimeRange().has_value(); }

    // "endTime", "tagId" and "comment" are written only when present; "images" and "metadata"
    // always.
    QJsonObject toJson() const;
    // Throws JsonDecodingError. "id" and "startTime" are required; the rest may be absent or
    // null.
    static TimeRecord fromJson(const QJsonValue& json);

    // All seven fields; texts compare by canonical equivalence, metadata regardless of order.
    friend bool operator==(const TimeRecord& a, const TimeRecord& b);

private:
    QUuid m_id;
    QDateTime m_startTime;
    std::optional<QDateTime> m_endTime;
    std::optional<QUuid> m_tagId;
    std::optional<QString> m_comment;
    QStringList m_images;
    Metadata m_metadata;
};

size_t qHash(const TimeRecord& record, size_t seed = 0);

// The newest start first; records that start together keep their order.
void sortLatestFirst(QList<TimeRecord>& records);

} // namespace quorva
