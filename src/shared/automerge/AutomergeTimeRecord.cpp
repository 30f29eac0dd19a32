/*
 * Maps a time record onto the entries of one map in an Automerge month document. The getters and
 * setters reach a field through a temporary AutomergeProperty, so the view keeps the place of the
 * map but none of its values. asTimeRecord turns the map into a plain TimeRecord, and update
 * writes one back field by field. create first puts the map and then hands the filling to update.
 */
#include "shared/automerge/AutomergeTimeRecord.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

namespace {

constexpr std::string_view startTimeKey = "startTime";
constexpr std::string_view endTimeKey = "endTime";
constexpr std::string_view tagIdKey = "tagId";
constexpr std::string_view commentKey = "comment";
constexpr std::string_view imagesKey = "images";
constexpr std::string_view metadataKey = "metadata";

} // namespace

AutomergeTimeRecord::AutomergeTimeRecord(SharedDocument document, automerge::ObjId objectId, QUuid recordId)
    : m_document(std::move(document)), m_objectId(std::move(objectId)), m_recordId(recordId) {}

QDateTime AutomergeTimeRecord::startTime() const {
    // Keeps a missing start apart from a stored one, so the clock is read just for the missing
    // one.
    const std::optional<QDateTime> stored =
        AutomergeProperty(*m_document, m_objectId, startTimeKey).optionalDate();
    return stored ? *stored : QDateTime::currentDateTimeUtc();
}

// Asks for the same optional date as startTime, so a start of the wrong kind counts as missing
// too. Ask this on the view before asTimeRecord, since the resulting record carries the substitute
// time with no mark.
bool AutomergeTimeRecord::hasStartTime() const {
    return AutomergeProperty(*m_document, m_objectId, startTimeKey).optionalDate().has_value();
}

std::optional<QDateTime> AutomergeTimeRecord::endTime() const {
    return AutomergeProperty(*m_document, m_objectId, endTimeKey).optionalDate();
}

std::optional<QUuid> AutomergeTimeRecord::tagId() const {
    // A text that is no UUID reads as no tag, the same as an absent key.
    return AutomergeProperty(*m_document, m_objectId, tagIdKey).optionalIdentifier();
}

std::optional<QString> AutomergeTimeRecord::comment() const {
    return AutomergeProperty(*m_document, m_objectId, commentKey).optionalString();
}

QStringList AutomergeTimeRecord::images() const {
    return AutomergeProperty(*m_document, m_objectId, imagesKey).stringList();
}

TimeRecord::Metadata AutomergeTimeRecord::metadata() const {
    return AutomergeProperty(*m_document, m_objectId, metadataKey).stringMap();
}

void AutomergeTimeRecord::setStartTime(const QDateTime& startTime) const {
    AutomergeProperty(*m_document, m_objectId, startTimeKey).setDate(startTime);
}

void AutomergeTimeRecord::setEndTime(const std::optional<QDateTime>& endTime) const {
    AutomergeProperty(*m_document, m_objectId, endTimeKey).setOptionalDate(endTime);
}

void AutomergeTimeRecord::setTagId(const std::optional<QUuid>& tagId) const {
    AutomergeProperty(*m_document, m_objectId, tagIdKey).setOptionalIdentifier(tagId);
}

void AutomergeTimeRecord::setComment(const std::optional<QString>& comment) const {
    AutomergeProperty(*m_document, m_objectId, commentKey).setOptionalString(comment);
}

void AutomergeTimeRecord::setImages(const QStringList& images) const {
    // Replaces the list as a whole, so even an unchanged set of names makes a new list object in
    // the document.
    AutomergeProperty(*m_document, m_objectId, imagesKey).setStringList(images);
}

void AutomergeTimeRecord::setMetadata(const TimeRecord::Metadata& metadata) const {
    // Unlike the images, the entries are edited inside the existing map, which lets concurrent
    // edits of different entries merge.
    AutomergeProperty(*m_document, m_objectId, metadataKey).setStringMap(metadata);
}

void AutomergeTimeRecord::update(const TimeRecord& record) const {
    setStartTime(record.startTime());
    // An empty end, tag or comment in the record deletes its key here, so a value stored earlier
    // does not survive the update.
    setEndTime(record.endTime());
    setTagId(record.tagId());
    setComment(record.comment());
    setImages(record.images());
    setMetadata(record.metadata());
}

TimeRecord AutomergeTimeRecord::asTimeRecord() const {
    return TimeRecord(m_recordId, startTime(), endTime(), tagId(), comment(), images(), metadata());
}

AutomergeTimeRecord AutomergeTimeRecord::create(const SharedDocument& document,
                                                const automerge::ObjId& parent, const TimeRecord& record) {
    const automerge::ObjId map =
        document->putObject(parent, toEngineText(UuidText::format(record.id())), automerge::ObjType::Map);
    AutomergeTimeRecord view(document, map, record.id());
    // update covers all the fields of a record, the start included, so a new map needs no further
    // writes.
    view.update(record);
    return view;
}

} // namespace quorva
