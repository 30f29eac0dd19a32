// Creating, archiving, renaming, merging and deleting tags.

#include "app/state/AppState.h"

#include <QSet>

namespace quorva {

namespace {

const QString tagsUnreadableRefusal =
    QStringLiteral("Tags can't be changed until the tags file is readable again.");

// Spaces, tabs and the other space separators; line breaks are kept.
QString trimmedOfSpaces(const QString& text) {
    // A tab is a control character in Unicode, not a space separator, so it needs its own test; a
    // line feed is one too and is left in place.
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    // For two spaces, "a b" and a tab, begin stops at 2 and end at 5, which leaves "a b". Text of
    // spaces alone ends with begin equal to end and gives an empty string.
    return text.mid(begin, end - begin);
}

// Works on its own copy of the list and keeps the tag's position; without a matching id the list
// comes back unchanged.
QList<Tag> replacingTag(QList<Tag> tags, const Tag& replacement) {
    for (Tag& tag : tags) {
        if (tag.id() == replacement.id())
            tag = replacement;
    }
    return tags;
}

QList<Tag> withoutTag(QList<Tag> tags, const QUuid& id) {
    tags.removeIf([&id](const Tag& tag) { return tag.id() == id; });
    return tags;
}

} // namespace

// Waits for the change, adds to the shown list what it lacks, and returns the settled tags in
// their own order. After a folder switch the tags are returned but the shown list is not touched.
QCoro::Task<QList<Tag>> AppState::showSettledTags(std::shared_ptr<TrackingActor> service,
                                                  QFuture<TimeTrackingService::SettledTags> change) {
    const TimeTrackingService::SettledTags settled = co_await await(change);
    if (!isCurrent(service))
        co_return settled.tags;
    // Kept for want of room, the tags are in the store all the same: shown, so that a timer started
    // with one shows its tag and the tag is not made twice.
    if (settled.notSavedYet)
        reportError(*settled.notSavedYet);
    // Tags this list did not show yet: the ones created, and any another process created meanwhile.
    QList<Tag> tags = m_tags;
    QSet<QUuid> listed;
    for (const Tag& tag : tags)
        listed.insert(tag.id());
    // Each id is noted as it is appended, so a tag settled twice is listed once: with A and B
    // shown and B, C, C settled, the list becomes A, B, C.
    for (const Tag& tag : settled.tags) {
        if (!listed.contains(tag.id())) {
            listed.insert(tag.id());
            tags.append(tag);
        }
    }
    // The loop above only appends, so an equal size means nothing new and no local change to mark.
    if (tags.size() == m_tags.size())
        co_return settled.tags;
    markLocalChange();
    recolorTags(tags);
    QList<Tag> shown;
    shown.reserve(settled.tags.size());
    // Looked up after recolorTags, with the settled tag standing in where the map has no entry, so
    // the result keeps the length and order of settled.tags.
    for (const Tag& tag : settled.tags)
        shown.append(m_tagsByID.value(tag.id(), tag));
    co_return shown;
}

QCoro::Task<Tag> AppState::createTagThrowing(QString name) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    // Named before it is awaited, for the compiler reason given in syncWidgetData.
    QCoro::Task<QList<Tag>> created = showSettledTags(service, service->createTagKeeping(name));
    const QList<Tag> shown = co_await created;
    // Relies on the settled list holding at least one tag.
    co_return shown.first();
}

QCoro::Task<QList<Tag>> AppState::getOrCreateTagsThrowing(QStringList names) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    QCoro::Task<QList<Tag>> settled = showSettledTags(service, service->getOrCreateTagsKeeping(names));
    co_return co_await settled;
}

QCoro::Task<std::optional<Tag>> AppState::createTag(QString name) {
    std::optional<ServiceError> failure;
    try {
        co_return co_await createTagThrowing(name);
    } catch (const ServiceError& error) {
        failure = error;
    }
    // Reached only through the catch, so failure is set here.
    reportError(*failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppState::tagRemovalBlockedAfterFreshLoad() {
    const std::shared_ptr<StorageActor> storage = m_services.storage;
    // The records themselves are not used; the load comes first so that the unreadable files are
    // asked for after a fresh read.
    co_await await(storage->loadAllRecords());
    const QList<UnreadableStorageFile> files = co_await await(storage->unreadableFiles());
    co_return tagRemovalBlockedMessage(UnreadableStorageFile::monthsWithHiddenRecords(files));
}

// Returns a message when the deletion is refused or fails. An empty result means the tag is gone
// or the folder was switched meanwhile.
QCoro::Task<std::optional<QString>> AppState::deleteTag(Tag tag) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    std::optional<QString> failure;
    std::optional<QString> notSavedYet;
    try {
        failure = co_await tagRemovalBlockedAfterFreshLoad();
        // The check above waits, and the folder may change during it; the deletion is then not
        // sent at all.
        if (!isCurrent(service))
            co_return std::nullopt;
        if (!failure) {
            QCoro::Task<std::optional<QString>> deleted = notSavedYetOf(service->deleteTag(tag));
            notSavedYet = co_await deleted;
        }
    } catch (const ServiceError& error) {
        failure = error.message();
    }
    if (failure) {
        setErrorMessage(failure);
        co_return failure;
    }
    if (!isCurrent(service))
        co_return std::nullopt;
    // Kept for want of room, the tag is gone all the same: shown gone, the notice told.
    if (notSavedYet)
        reportError(*notSavedYet);
    markLocalChange();
    recolorTags(withoutTag(m_tags, tag.id()));
    co_await syncWidgetData();
    co_return std::nullopt;
}

QCoro::Task<> AppState::archiveTag(Tag tag) {
    return setTagArchived(std::move(tag), true);
}

QCoro::Task<> AppState::unarchiveTag(Tag tag) {
    return setTagArchived(std::move(tag), false);
}

QCoro::Task<> AppState::setTagArchived(Tag tag, bool archived) {
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    QFuture<void> written = archived ? service->archiveTag(tag) : service->unarchiveTag(tag);
    // Told before the folder check, so a failed write is reported even after a switch.
    if (const std::optional<QString> failure = co_await failureOf(written)) {
        reportError(*failure);
        co_return;
    }
    if (!isCurrent(service))
        co_return;
    markLocalChange();
    Tag changed = tag;
    changed.setArchived(archived);
    recolorTags(replacingTag(m_tags, changed));
    co_await syncWidgetData();
}

QCoro::Task<> AppState::toggleArchiveTag(Tag tag) {
    if (tag.isArchived())
        co_await unarchiveTag(tag);
    else
        co_await archiveTag(tag);
}

// A name already held by another tag turns the rename into a merge; otherwise the list changes
// only once the write has succeeded.
QCoro::Task<std::optional<QString>> AppState::renameTag(Tag tag, QString newName) {
    const QString name = trimmedOfSpaces(newName);
    if (name.isEmpty() || name == tag.name())
        co_return std::nullopt;
    // Comes after the test for an unchanged name, which thus gives no refusal, and before m_tags
    // is searched for the new name.
    if (m_tagsUnavailable) {
        setErrorMessage(tagsUnreadableRefusal);
        co_return tagsUnreadableRefusal;
    }
    // The renamed tag is the source and goes away; the tag that already has the name keeps its id
    // and receives the records.
    if (const std::optional<Tag> other = findByName(m_tags, name, tag.id()))
        co_return co_await mergeTag(tag, *other);

    Tag renamed = tag;
    renamed.setName(name);
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    QFuture<void> written = service->updateTag(renamed);
    if (const std::optional<QString> failure = co_await failureOf(written)) {
        setErrorMessage(failure);
        co_return failure;
    }
    if (!isCurrent(service))
        co_return std::nullopt;
    markLocalChange();
    recolorTags(replacingTag(m_tags, renamed));
    co_await syncWidgetData();
    co_return std::nullopt;
}

// Moves every loaded record of the source to the target, then deletes the source. Service and
// storage are taken once at the start, so a merge under way finishes in the folder it began in.
QCoro::Task<std::optional<QString>> AppState::mergeTag(Tag source, Tag target) {
    const std::shared_ptr<StorageActor> storage = m_services.storage;
    const std::shared_ptr<TrackingActor> service = m_services.tracking;
    std::optional<QString> failure;
    // A step kept for want of room is made all the same: the merge goes on, and tells it at its end.
    std::optional<QString> notSavedYet;
    try {
        const QList<TimeRecord> records = co_await await(storage->loadAllRecords());
        const QList<UnreadableStorageFile> files = co_await await(storage->unreadableFiles());
        // Records in an unreadable file are not in the loaded list, so the loop could not move
        // them off the source tag.
        failure = tagRemovalBlockedMessage(UnreadableStorageFile::monthsWithHiddenRecords(files));
        if (!failure) {
            for (const TimeRecord& record : records) {
                if (record.tagId() != source.id())
                    continue;
                TimeRecord moved = record;
                moved.setTagId(target.id());
                QCoro::Task<std::optional<QString>> written = notSavedYetOf(service->updateRecord(moved));
                if (std::optional<QString> kept = co_await written)
                    notSavedYet = std::move(kept);
            }
            // Deleted last: if the second of three updates throws, one record is moved, two still
            // carry the source tag, and that tag still exists. A repeated merge skips the moved
            // one.
            QCoro::Task<std::optional<QString>> deleted = notSavedYetOf(service->deleteTag(source));
            // A later message replaces an earlier one and an empty result leaves it, so one notice
            // at most is told for the whole merge.
            if (std::optional<QString> kept = co_await deleted)
                notSavedYet = std::move(kept);
        }
    } catch (const ServiceError& error) {
        failure = error.message();
    }
    if (failure) {
        setErrorMessage(failure);
        co_return failure;
    }
    if (!isCurrent(service))
        co_return std::nullopt;
    if (notSavedYet)
        reportError(*notSavedYet);
    markLocalChange();
    recolorTags(withoutTag(m_tags, source.id()));
    // A full load, since the records and timers in memory may still carry the source's id.
    co_await loadData();
    co_return std::nullopt;
}

} // namespace quorva
