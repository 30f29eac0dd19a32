#pragma once

#include <QUuid>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// A view of one record map of a month document. An absent end, tag or comment is an absent key,
// never a null; reads give fixed defaults for missing or mistyped values and never fail.
class AutomergeTimeRecord {
public:
    AutomergeTimeRecord(SharedDocument document, automerge::ObjId objectId, QUuid recordId);

    const SharedDocument& document() const { return m_document; }
    const automerge::ObjId& objectId() const { return m_objectId; }
    const QUuid& recordId() const { return m_recordId; }

    // The system clock at the moment of the read when the map holds no start.
    QDateTime startTime() const;
    // Whether the record holds its start; startTime() is the current time when it does not.
    bool hasStartTime() const;
    std::optional<QDateTime> endTime() const;
    std::optional<QUuid> tagId() const;
    std::optional<QString> comment() const;
    QStringList images() const;
    TimeRecord::Metadata metadata() const;

    void setStartTime(const QDateTime& startTime) const;
    void setEndTime(const std::optional<QDateTime>& endTime) const;
    void setTagId(const std::optional<QUuid>& tagId) const;
    void setComment(const std::optional<QString>& comment) const;
    void setImages(const QStringList& images) const;
    void setMetadata(const TimeRecord::Metadata& metadata) const;

    // Writes all six fields in place; the map keeps its identity, so concurrent edits of other
    // fields made elsewhere merge with this one.
    void update(const TimeRecord& record) const;

    TimeRecord asTimeRecord() const;

    // Puts a new map under the record's identifier (replacing whatever stood there) and fills it.
    static AutomergeTimeRecord create(const SharedDocument& document, const automerge::ObjId& parent,
                                      const TimeRecord& record);

private:
    SharedDocument m_document;
    automerge::ObjId m_objectId;
    QUuid m_recordId;
};

} // namespace quorva
