/*
 * Turns requests on tags, timers, records and images into calls on one storage object, with checks
 * of names, time ranges and comment lengths along the way. A tag change is handed over as a
 * transform that receives the stored list and returns the new one, so whatever depends on the
 * stored tags, such as colours, is worked out inside it. Where a change is made but has no room on
 * disk, the Keeping methods and softDeleteRecord turn the storage error into a returned notice.
 * Image files and the records naming them change in separate calls, ordered so that a failure
 * leaves at most a spare file.
 */
#include "shared/tracking/TimeTrackingService.h"

#include "shared/models/TagColorGenerator.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/tracking/ServiceError.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace quorva {

namespace {

std::optional<Tag> firstWithId(const QList<Tag>& tags, const QUuid& id) {
    for (const Tag& tag : tags) {
        if (tag.id() == id)
            return tag;
    }
    return std::nullopt;
}

// If stored names differ only by case, such as "Work" and "work", the earlier one in the list is
// returned.
std::optional<Tag> firstNamedCaseInsensitively(const QList<Tag>& tags, const QString& name) {
    for (const Tag& tag : tags) {
        if (tag.name().compare(name, Qt::CaseInsensitive) == 0)
            return tag;
    }
    return std::nullopt;
}

// The result of a change, or its notice thrown when the store keeps it for want of room.
template <typename Result> Result unlessKept(Result result, const std::optional<QString>& notSavedYet) {
    // The change already stands at this point, so the throw costs the caller the result but undoes
    // nothing.
    if (notSavedYet)
        throw ServiceError(ServiceError::Kind::notSavedYet, *notSavedYet);
    return result;
}

} // namespace

TimeTrackingService::TimeTrackingService(std::shared_ptr<FileStorageServiceProtocol> storage, Now now,
                                         const std::optional<QTimeZone>& timeZone)
    : m_storage(std::move(storage)), m_now(std::move(now)), m_timeZone(timeZone) {}

// An empty function object tests false, which selects the system clock. Both the clock and the
// zone are asked for at each call.
QDateTime TimeTrackingService::now() const {
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

QTimeZone TimeTrackingService::timeZone() const {
    return m_timeZone.value_or(QTimeZone::systemTimeZone());
}

void TimeTrackingService::validateName(const Tag& tag) {
    if (const std::optional<TagError> error = tag.validateName())
        throw ServiceError::tagName(*error);
}

// The range is checked first, so a record that breaks both rules is reported for its range.
void TimeTrackingService::validateRecord(const TimeRecord& record) {
    if (const std::optional<TimeRecordError> error = record.validateTimeRange())
        throw ServiceError::endTimeBeforeStartTime(*error);
    if (!record.hasCommentWithinLimit())
        throw ServiceError::commentTooLong();
}

QList<Tag> TimeTrackingService::getAllTags() {
    return TagColorGenerator::colored(m_storage->loadTags());
}

std::optional<QString>
TimeTrackingService::mutateTagsKeeping(const FileStorageServiceProtocol::TagsTransform& transform) {
    try {
        m_storage->mutateTags(transform);
    } catch (const AutomergeStorageError& error) {
        // Only this kind means that the change was made. Any other error is rethrown unchanged, so
        // an empty return value means that the store reported no problem.
        if (error.kind() != AutomergeStorageError::Kind::notSavedYet)
            throw;
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

Tag TimeTrackingService::createTag(const QString& name) {
    SettledTags settled = createTagKeeping(name);
    // The list holds exactly one tag here, so first() has something to return.
    return unlessKept(settled.tags.first(), settled.notSavedYet);
}

TimeTrackingService::SettledTags TimeTrackingService::createTagKeeping(const QString& name) {
    // The colour stays empty for now because it depends on the stored tags, which are known only
    // inside the transform. The identifier is fixed here so that the tag can be found again
    // afterwards.
    Tag tag(QUuid::createUuid(), name, QString(), now(), false);
    validateName(tag);
    // The tag is captured by reference: the colour set inside must also reach the copy that serves
    // as the fallback after the read-back.
    const std::optional<QString> notSavedYet = mutateTagsKeeping([&tag](const QList<Tag>& stored) {
        tag.setColor(TagColorGenerator::color(tag.name(), stored));
        QList<Tag> result = stored;
        result.append(tag);
        return result;
    });
    // The tag was written or kept; if another writer removed it before the read-back, it is still the
    // tag this call created, not a refusal of its name.
    return {{firstWithId(getAllTags(), tag.id()).value_or(tag)}, notSavedYet};
}

QList<Tag> TimeTrackingService::createTags(const QStringList& names) {
    const QDateTime createdAt = now();
    QList<Tag> created;
    for (const QString& name : names) {
        Tag tag(QUuid::createUuid(), name, QString(), createdAt, false);
        validateName(tag);
        created.append(tag);
    }
    // With no names there is nothing to add, so the tag list is not rewritten.
    if (created.isEmpty())
        return created;
    m_storage->mutateTags([&created](const QList<Tag>& stored) {
        QStringList names;
        names.reserve(created.size());
        for (const Tag& tag : created)
            names.append(tag.name());
        // Each takes the colour it would have had if the ones before it had been created first;
        // asked tag by tag, thousands of new tags took minutes.
        const QStringList colors = TagColorGenerator::colorsAddedInTurn(names, stored);
        QList<Tag> result = stored;
        result.reserve(stored.size() + created.size());
        // Colours and tags pair up by position. The colour is set on the created tag before it is
        // copied, so the stored list and the returned tags agree.
        for (qsizetype i = 0; i < created.size(); ++i) {
            created[i].setColor(colors[i]);
            result.append(created[i]);
        }
        return result;
    });
    return shownAsListed(created);
}

QList<Tag> TimeTrackingService::shownAsListed(QList<Tag> tags) {
    // The listed tags are indexed once instead of being searched for each tag. The first tag with
    // an identifier wins, as in firstWithId.
    QHash<QUuid, Tag> shown;
    for (const Tag& tag : getAllTags()) {
        if (!shown.contains(tag.id()))
            shown.insert(tag.id(), tag);
    }
    // A tag that is no longer listed keeps the copy passed in, so the result has the same length
    // and order as the input.
    for (Tag& tag : tags)
        tag = shown.value(tag.id(), tag);
    return tags;
}

QList<Tag> TimeTrackingService::getOrCreateTags(const QStringList& names) {
    SettledTags settled = getOrCreateTagsKeeping(names);
    return unlessKept(std::move(settled.tags), settled.notSavedYet);
}

TimeTrackingService::SettledTags TimeTrackingService::getOrCreateTagsKeeping(const QStringList& names) {
    const QDateTime createdAt = now();
    // Each name is checked before the tags are read, even one that is stored already, so a refusal
    // leaves the list untouched and settle can create tags without checking again.
    for (const QString& name : names) {
        if (const std::optional<TagError> error = Tag::validateName(name))
            throw ServiceError::tagName(*error);
    }
    // Names compare as getOrCreateTag compares them; the first tag of a name is the one taken.
    const auto settle = [&names, &createdAt](const QList<Tag>& stored, QList<Tag>& settled,
                                             QList<Tag>& added) {
        // With "work" stored and the names "Work", "Home", "home", settled becomes work, Home,
        // Home, and added holds the single new Home.
        QHash<QString, Tag> byName;
        for (const Tag& tag : stored) {
            const QString key = tag.name().toCaseFolded();
            if (!byName.contains(key))
                byName.insert(key, tag);
        }
        // This runs twice on the same two lists, so what the first pass found or created must be
        // dropped.
        settled.clear();
        added.clear();
        for (const QString& name : names) {
            const QString key = name.toCaseFolded();
            auto found = byName.constFind(key);
            if (found == byName.cend()) {
                added.append(Tag(QUuid::createUuid(), name, QString(), createdAt, false));
                // The new tag is indexed at once, so a repeat of its name later in the list takes
                // the same tag instead of creating a second one.
                found = byName.insert(key, added.last());
            }
            settled.append(*found);
        }
    };
    QList<Tag> settled;
    QList<Tag> added;
    // Most imports name tags that are there already: found in the tags as read, without the lock.
    settle(getAllTags(), settled, added);
    // When every name was found, the call ends without a write.
    if (added.isEmpty())
        return {settled, std::nullopt};
    const std::optional<QString> notSavedYet = mutateTagsKeeping([&](const QList<Tag>& stored) {
        // The stored list may have changed since the first pass, so the names are settled again: a
        // tag added meanwhile is taken rather than duplicated. The tags made in the first pass are
        // discarded with their identifiers.
        settle(stored, settled, added);
        QStringList addedNames;
        addedNames.reserve(added.size());
        for (const Tag& tag : added)
            addedNames.append(tag.name());
        const QStringList colors = TagColorGenerator::colorsAddedInTurn(addedNames, stored);
        // The settled list holds copies made before the colours were known, possibly several of
        // one tag, so the colours are carried over to them by identifier.
        QHash<QUuid, QString> colorOf;
        QList<Tag> result = stored;
        result.reserve(stored.size() + added.size());
        for (qsizetype i = 0; i < added.size(); ++i) {
            added[i].setColor(colors[i]);
            colorOf.insert(added[i].id(), colors[i]);
            result.append(added[i]);
        }
        for (Tag& tag : settled) {
            if (const auto color = colorOf.constFind(tag.id()); color != colorOf.cend())
                tag.setColor(*color);
        }
        return result;
    });
    return {shownAsListed(settled), notSavedYet};
}

Tag TimeTrackingService::getOrCreateTag(const QString& name) {
    // Most names are there already: found in the tags as read (again only if their file changed),
    // without the lock and the fresh read that a change takes.
    if (const std::optional<Tag> found = firstNamedCaseInsensitively(getAllTags(), name))
        return *found;
    const QDateTime createdAt = now();
    std::optional<Tag> settled;
    m_storage->mutateTags([&](const QList<Tag>& stored) {
        // Looked up again in the list being changed, since another writer may have added the name
        // after the first look. The list then goes back as it came.
        if (const std::optional<Tag> existing = firstNamedCaseInsensitively(stored, name)) {
            settled = existing;
            return stored;
        }
        Tag created(QUuid::createUuid(), name, TagColorGenerator::color(name, stored), createdAt, false);
        // The name is checked only when a tag has to be created. A refusal leaves the transform by
        // exception, before it has returned a new list.
        validateName(created);
        settled = created;
        QList<Tag> result = stored;
        result.append(created);
        return result;
    });
    // Read back so that the tag carries its listed colour, which the copy held in settled may
    // lack.
    if (const std::optional<Tag> found = firstNamedCaseInsensitively(getAllTags(), name))
        return *found;
    // Found or written under the lock, then removed by another writer before the read-back.
    if (settled)
        return *settled;
    // Both ways through the transform set settled, so this is reached only if the store returned
    // without running it and the name is still not listed.
    throw ServiceError::emptyTagName();
}

// Replaces the whole stored tag that has the same identifier. If there is none, the list goes back
// unchanged: a tag deleted meanwhile is not brought back, and no error is raised here.
void TimeTrackingService::storeTag(const Tag& tag) {
    m_storage->mutateTags([tag](const QList<Tag>& stored) {
        QList<Tag> result = stored;
        for (Tag& candidate : result) {
            if (candidate.id() == tag.id()) {
                candidate = tag;
                break;
            }
        }
        return result;
    });
}

void TimeTrackingService::updateTag(const Tag& tag) {
    validateName(tag);
    storeTag(tag);
}

// Matches by identifier alone, so an outdated copy of the tag is enough. Only the tag list is
// changed here; no record is edited.
void TimeTrackingService::deleteTag(const Tag& tag) {
    const QUuid id = tag.id();
    m_storage->mutateTags([id](const QList<Tag>& stored) {
        QList<Tag> result = stored;
        result.removeIf([&id](const Tag& candidate) { return candidate.id() == id; });
        return result;
    });
}

// The whole tag is written, not just the flag, so the caller's name and colour replace the stored
// ones too. The same holds for unarchiveTag.
void TimeTrackingService::archiveTag(const Tag& tag) {
    Tag archived = tag;
    archived.setArchived(true);
    validateName(archived);
    storeTag(archived);
}

void TimeTrackingService::unarchiveTag(const Tag& tag) {
    Tag restored = tag;
    restored.setArchived(false);
    validateName(restored);
    storeTag(restored);
}

TimeRecord TimeTrackingService::startTimer(const std::optional<QUuid>& tagId,
                                           const std::optional<QString>& comment) {
    // The record has no end time. Timers that are already running are left alone.
    TimeRecord record(QUuid::createUuid(), now(), std::nullopt, tagId, comment, {}, {});
    validateRecord(record);
    m_storage->saveRecord(record);
    return record;
}

std::optional<TimeRecord> TimeTrackingService::stopTimer(const TimeRecord& record) {
    // Read once, so the time that passes the check is the very time that is stored.
    const QDateTime end = now();
    // A start moved into the future (the editor allows it for a running timer) would otherwise end
    // before it began, and the stored record could never be edited again. Ending at the very start
    // is allowed: it is a timer stopped at once.
    if (end < record.startTime())
        throw ServiceError::endTimeBeforeStartTime(
            TimeRecordError::endTimeBeforeStartTime(record.startTime(), end));
    // The store's answer is passed on as it is, so the caller must be ready for an empty result.
    return m_storage->endRunningRecord(record, end);
}

QList<TimeRecord> TimeTrackingService::getRunningTimers() {
    return m_storage->loadRunningRecords();
}

QList<TimeRecord> TimeTrackingService::getRecords(const QDateTime& from, const QDateTime& to) {
    return m_storage->loadRecords(from, to);
}

QList<TimeRecord> TimeTrackingService::getTodayRecords() {
    const QTimeZone zone = timeZone();
    // The date is taken in the zone, not in UTC: at 23:30 UTC on 1 May, a zone two hours ahead is
    // already on 2 May, and the range runs from 22:00 UTC on 1 May to 21:59:59.999 UTC on 2 May.
    const QDate today = now().toTimeZone(zone).date();
    const QDateTime start = today.startOfDay(zone);
    // Both bounds are included: the day ends a millisecond before the next midnight, where a record
    // that starts belongs to tomorrow.
    const QDateTime end = today.addDays(1).startOfDay(zone).addMSecs(-1);
    return m_storage->loadRecords(start, end);
}

void TimeTrackingService::updateRecord(const TimeRecord& record) {
    validateRecord(record);
    m_storage->updateRecord(record);
}

void TimeTrackingService::restoreRecord(const TimeRecord& record) {
    validateRecord(record);
    m_storage->saveRecord(record);
}

void TimeTrackingService::restoreRecords(const QList<TimeRecord>& records,
                                         const FileStorageServiceProtocol::SaveProgress& progress) {
    // These conditions must match those in validateRecord. A rule added only there would let bad
    // records be stored, and one added only here would drop the rest of the list without an error.
    const auto invalid = std::find_if(records.begin(), records.end(), [](const TimeRecord& record) {
        return record.validateTimeRange().has_value() || !record.hasCommentWithinLimit();
    });
    // The number of records before the first invalid one: if the third of five is invalid, this is
    // 2, two records are saved, and the last two are never looked at.
    const qsizetype valid = qsizetype(invalid - records.begin());
    m_storage->saveRecords(valid == records.size() ? records : records.first(valid), progress);
    // Repeats the check to throw the matching error. It comes after the save, so a storage failure
    // is reported in preference to it.
    if (invalid != records.end())
        validateRecord(*invalid);
}

void TimeTrackingService::deleteRecord(const TimeRecord& record) {
    m_storage->deleteRecord(record);
}

void TimeTrackingService::deleteRecord(const TimeRecord& record, bool keepingImages) {
    if (!keepingImages) {
        deleteRecord(record);
        return;
    }
    // The store gets a copy that names no images, so it is given no files to remove. The caller's
    // record keeps the names, which purgeImages needs later.
    TimeRecord withoutImages = record;
    withoutImages.setImages({});
    m_storage->deleteRecord(withoutImages);
}

TimeTrackingService::SoftDeletion TimeTrackingService::softDeleteRecord(const TimeRecord& record) {
    SoftDeletion deletion{record, std::nullopt};
    const QDateTime start = record.startTime();
    // Must come before the deletion, while the stored copy still exists. For a start at 10:00:00
    // the search covers 09:59:59 to 10:00:01, and the identifier decides because other records may
    // start in that span.
    for (const TimeRecord& candidate : m_storage->loadRecords(start.addSecs(-1), start.addSecs(1))) {
        if (candidate.id() == record.id())
            deletion.stored = candidate;
    }
    try {
        deleteRecord(record, true);
    } catch (const AutomergeStorageError& error) {
        // With this kind the deletion counts as done and the notice is returned. Any other error
        // means that the caller gets no SoftDeletion at all.
        if (error.kind() != AutomergeStorageError::Kind::notSavedYet)
            throw;
        deletion.notSavedYet = QString::fromUtf8(error.what());
    }
    return deletion;
}

void TimeTrackingService::purgeImages(const TimeRecord& record) noexcept {
    for (const QString& filename : record.images()) {
        // The try block sits inside the loop so that one failure does not stop the rest, and it
        // catches everything because an exception leaving a noexcept function ends the program.
        try {
            m_storage->deleteImage(filename, record);
        } catch (...) {
            // The next file may still go; a file left behind costs only disk space.
        }
    }
}

TimeRecord TimeTrackingService::createManualRecord(const QDateTime& startTime,
                                                   const std::optional<QDateTime>& endTime,
                                                   const std::optional<QUuid>& tagId,
                                                   const std::optional<QString>& comment,
                                                   const TimeRecord::Metadata& metadata) {
    // An absent end time is stored as absent, and the image list starts empty: images are added
    // afterwards through addImage.
    TimeRecord record(QUuid::createUuid(), startTime, endTime, tagId, comment, {}, metadata);
    validateRecord(record);
    m_storage->saveRecord(record);
    return record;
}

TimeRecord TimeTrackingService::addImage(const QByteArray& data, const TimeRecord& record,
                                         const QString& ext) {
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: ENTER - record=%s, dataSize=%ld, ext=%s",
           qUtf8Printable(UuidText::format(record.id())), long(data.size()), qUtf8Printable(ext));
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: current images=%s",
           qUtf8Printable(AppLogger::printed(record.images())));
    // The second, fresh identifier keeps several images of one record apart. The dot is added
    // here, so the extension must come without one: "png", not ".png".
    const QString filename =
        UuidText::format(record.id()) + u'_' + UuidText::format(QUuid::createUuid()) + u'.' + ext;
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: generated filename=%s",
           qUtf8Printable(filename));

    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: calling storage.saveImage");
    // The file is saved before the record names it. If this throws, the record has not been
    // touched.
    m_storage->saveImage(data, record, filename);
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: storage.saveImage completed");

    // The caller's record stays as it was; the returned copy has the new image last and must be
    // used for further changes, or this image would be missing from the list.
    TimeRecord updated = record;
    updated.setImages(record.images() + QStringList{filename});
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: updated images=%s",
           qUtf8Printable(AppLogger::printed(updated.images())));
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: calling storage.updateRecord");
    try {
        m_storage->updateRecord(updated);
    } catch (...) {
        try {
            m_storage->deleteImage(filename, record);
        } catch (...) {
            // The update's error is the one the caller needs; an orphaned file is harmless.
        }
        // The inner handler has finished by now, so this rethrows the update's error and not one
        // from the deletion.
        throw;
    }
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: storage.updateRecord completed");
    qCInfo(AppLogger::tracking, "[TimeTrackingService] addImage: EXIT - returning record with %ld images",
           long(updated.images().size()));
    return updated;
}

TimeRecord TimeTrackingService::removeImage(qsizetype index, const TimeRecord& record) {
    if (index < 0 || index >= record.images().size())
        return record;
    // The name is taken before the list is changed, because the index no longer points to it
    // afterwards.
    const QString filename = record.images().at(index);
    TimeRecord updated = record;
    QStringList images = record.images();
    images.removeAt(index);
    updated.setImages(images);
    // The record stops naming the file before the file goes, so a failure can leave an unreferenced
    // file but never a reference to a missing one.
    m_storage->updateRecord(updated);
    // The record is already updated, so a failure here is only logged and the caller still gets
    // the new list.
    try {
        m_storage->deleteImage(filename, record);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::tracking, "[TimeTrackingService] removeImage: %s not removed - %s",
                   qUtf8Printable(filename), error.what());
    } catch (...) {
        qCCritical(AppLogger::tracking, "[TimeTrackingService] removeImage: %s not removed - %s",
                   qUtf8Printable(filename), "unknown error");
    }
    return updated;
}

} // namespace quorva
