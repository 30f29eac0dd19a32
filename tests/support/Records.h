#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>

#include "shared/models/TimeRecord.h"

namespace quorva::test {

// A record built field by field; what a test leaves unset is what a fresh record holds: a new id,
// no end, tag, comment, images or metadata.
struct RecordBuilder {
    explicit RecordBuilder(QDateTime start, std::optional<QDateTime> end = std::nullopt)
        : start(std::move(start)), end(std::move(end)) {}

    QDateTime start;
    std::optional<QDateTime> end;
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> tagId;
    std::optional<QString> comment;
    QStringList images;
    TimeRecord::Metadata metadata;

    RecordBuilder& withId(QUuid value) {
        id = value;
        return *this;
    }
    RecordBuilder& tagged(std::optional<QUuid> value) {
        tagId = value;
        return *this;
    }
    RecordBuilder& commented(std::optional<QString> value) {
        comment = std::move(value);
        return *this;
    }
    RecordBuilder& withImages(QStringList value) {
        images = std::move(value);
        return *this;
    }
    RecordBuilder& withMetadata(TimeRecord::Metadata value) {
        metadata = std::move(value);
        return *this;
    }
    TimeRecord build() const { return TimeRecord(id, start, end, tagId, comment, images, metadata); }
    operator TimeRecord() const { return build(); }
};

// The short form most tests need: when, and the image files it lists.
inline TimeRecord makeRecord(const QDateTime& start, std::optional<QDateTime> end = std::nullopt,
                             QStringList images = {}, QUuid id = QUuid::createUuid()) {
    return RecordBuilder(start, std::move(end)).withId(id).withImages(std::move(images));
}

// The records' ids, in the order the records come.
inline QList<QUuid> idsOf(const QList<TimeRecord>& records) {
    QList<QUuid> ids;
    for (const TimeRecord& record : records)
        ids.append(record.id());
    return ids;
}

} // namespace quorva::test
