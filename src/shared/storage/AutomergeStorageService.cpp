#include "shared/storage/AutomergeStorageService.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

namespace quorva {

namespace {

QString defaultStoragePath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return StorageFiles::join(documents, QStringLiteral("Quorva"));
}

AutomergeStorageService::Clock systemClockIfUnset(AutomergeStorageService::Clock now) {
    if (now)
        return now;
    return [] { return QDateTime::currentDateTimeUtc(); };
}

// A one-day margin on each side covers every pair of time zones: a record is filed in the month of its
// start in the writer's zone, which may differ from this machine's.
constexpr qint64 monthPlacementMarginSeconds = 24 * 60 * 60;

} // namespace

AutomergeStorageService::AutomergeStorageService(const std::optional<QString>& storagePath, Clock now,
                                                 const std::optional<QTimeZone>& timeZone)
    : m_layout(storagePath.value_or(defaultStoragePath())), m_now(systemClockIfUnset(std::move(now))),
      m_timeZone(timeZone),
      m_summaries(MonthSummaryCache::defaultFilePath(m_layout.basePath()), m_layout.basePath()),
      m_verified(VerifiedChangesCache::defaultFolder()), m_records(MonthRecordsCache::defaultFolder()),
      m_months(m_layout, m_index, m_now, &m_summaries, &m_verified, &m_records), m_tags(m_layout, m_now),
      m_images(m_layout, [this] { return this->timeZone(); }), m_kept(m_layout.basePath()) {}

QTimeZone AutomergeStorageService::timeZone() const {
    return m_timeZone.value_or(QTimeZone::systemTimeZone());
}

YearMonth AutomergeStorageService::monthOf(const TimeRecord& record) const {
    return DataFolderLayout::monthOf(record.startTime(), timeZone());
}

std::vector<YearMonth> AutomergeStorageService::monthsToRead() const {
    std::vector<YearMonth> months = m_layout.monthFilesOnDisk();
    // Held entries whose files went away, noticed or not yet: they are read from memory (and written
    // back) rather than taken for nothing.
    for (const QString& key : m_months.cachedMonthKeys()) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (month && m_months.holdsEntries(key) &&
            std::find(months.begin(), months.end(), *month) == months.end())
            months.push_back(*month);
    }
    return months;
}

void AutomergeStorageService::noteDataFolder() {
    if (!m_dataFolderSeen)
        m_dataFolderSeen = StorageFiles::isDirectory(m_layout.basePath());
    // What an earlier run kept is shown from the first read on, and written by the write-back after it.
    takeInKeptChanges();
}

void AutomergeStorageService::requireDataFolder() {
    const QString& folder = m_layout.basePath();
    if (StorageFiles::isDirectory(folder)) {
        m_dataFolderSeen = true;
        return;
    }
    if (m_dataFolderSeen) {
        qCCritical(AppLogger::storage, "Data folder %s is gone; nothing written", qUtf8Printable(folder));
        throw AutomergeStorageError::dataFolderMissing(folder);
    }
    StorageFiles::ensureDirectoryExists(folder);
    m_dataFolderSeen = true;
}

// ---- tags

QList<Tag> AutomergeStorageService::loadTags() {
    noteDataFolder();
    const QList<Tag> tags = m_tags.loadTagsFromDocument();
    m_tags.forgetNewsRead();
    writeBackHeldChanges();
    qCInfo(AppLogger::storage, "loadTags: %lld tags from automerge", qint64(tags.size()));
    return tags;
}

void AutomergeStorageService::saveTags(const QList<Tag>& tags) {
    requireDataFolder();
    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        // A file that cannot be read fails here, before anything is changed: the tags held stay.
        m_tags.loadTagsDocument();
        try {
            m_tags.applyTagsToDocument(tags);
        } catch (const AutomergeStorageError& error) {
            if (error.kind() == AutomergeStorageError::Kind::notSavedYet)
                noteKeptForWantOfRoom(error.reason());
            throw;
        }
    });
    qCInfo(AppLogger::storage, "saveTags: %lld tags", qint64(tags.size()));
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

void AutomergeStorageService::mutateTags(const TagsTransform& transform) {
    requireDataFolder();
    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        try {
            m_tags.applyTagsToDocument(transform(m_tags.loadTagsFromDocument()));
        } catch (const AutomergeStorageError& error) {
            if (error.kind() == AutomergeStorageError::Kind::notSavedYet)
                noteKeptForWantOfRoom(error.reason());
            throw;
        }
    });
    qCInfo(AppLogger::storage, "mutateTags applied");
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

// ---- record reads

void AutomergeStorageService::appendRecordsOfMonth(
    YearMonth month, QList<TimeRecord>& records,
    const std::optional<std::pair<QDateTime, QDateTime>>& range) {
    const auto inRange = [&range](const QDateTime& start) {
        return !range || (range->first <= start && start <= range->second);
    };
    if (const std::optional<QList<TimeRecord>> kept = m_months.recordsInPlaceOfReading(month)) {
        for (const TimeRecord& record : *kept) {
            if (inRange(record.startTime()))
                records.append(record);
        }
        return;
    }
    const SharedDocument document = m_months.workingDocument(month, false);
    if (!document)
        return;
    // What outside changes brought to the month is in the records handed out.
    m_months.forgetNewsRead(month);
    if (m_months.awaitsRecords(month)) {
        // All the month's records are built once, for this answer and for the next reader.
        QList<TimeRecord> all;
        bool complete = true;
        forEachIdentifiedMap(*document,
                             [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
                                 const AutomergeTimeRecord view(document, map, id);
                                 // A start filled in with the current time is no value to keep.
                                 complete = complete && view.hasStartTime();
                                 all.append(view.asTimeRecord());
                             });
        if (complete)
            m_months.rememberRecords(month, all);
        for (const TimeRecord& record : all) {
            if (inRange(record.startTime()))
                records.append(record);
        }
        return;
    }
    forEachIdentifiedMap(*document, [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
        const AutomergeTimeRecord view(document, map, id);
        if (!range) {
            records.append(view.asTimeRecord());
            return;
        }
        // Only the start decides; most records of the neighbouring months read for a range fall
        // outside it and need not be built.
        const QDateTime start = view.startTime();
        if (start < range->first || range->second < start)
            return;
        TimeRecord record = view.asTimeRecord();
        record.setStartTime(start);
        records.append(std::move(record));
    });
}

QList<TimeRecord> AutomergeStorageService::loadRecords(const QDateTime& from, const QDateTime& to) {
    noteDataFolder();
    QList<TimeRecord> records;
    if (from > to)
        return records;
    const auto months = DataFolderLayout::monthsBetween(from.addSecs(-monthPlacementMarginSeconds),
                                                        to.addSecs(monthPlacementMarginSeconds), timeZone());
    for (const YearMonth& month : months)
        appendRecordsOfMonth(month, records, std::pair(from, to));
    m_months.handOverUncachedMonths();
    writeBackHeldChanges();
    m_summaries.saveIfChanged();
    sortLatestFirst(records);
    return records;
}

QList<TimeRecord> AutomergeStorageService::loadAllRecords() {
    noteDataFolder();
    QList<TimeRecord> records;
    for (const YearMonth& month : monthsToRead())
        appendRecordsOfMonth(month, records);
    // Every record is handed out: what outside changes brought is in them.
    m_months.forgetNewsRead();
    m_months.handOverUncachedMonths();
    writeBackHeldChanges();
    m_summaries.saveIfChanged();
    sortLatestFirst(records);
    return records;
}

QHash<QUuid, QDateTime> AutomergeStorageService::tagLastUse() {
    noteDataFolder();
    QHash<QUuid, QDateTime> lastUse;
    // The whole history is read once for this: only the months cached before stay in memory.
    const QStringList cachedBefore = m_months.cachedMonthKeys();
    for (const YearMonth& month : monthsToRead()) {
        // Records kept from an earlier read of these very bytes spare building the document.
        if (const std::optional<QList<TimeRecord>> kept = m_months.recordsInPlaceOfReading(month)) {
            for (const TimeRecord& record : *kept) {
                if (const std::optional<QUuid> tagId = record.tagId())
                    noteTagUse(lastUse, *tagId, record.startTime());
            }
            continue;
        }
        const SharedDocument document = m_months.workingDocument(month, false);
        if (!document)
            continue;
        forEachIdentifiedMap(*document,
                             [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
                                 const AutomergeTimeRecord view(document, map, id);
                                 if (const std::optional<QUuid> tagId = view.tagId())
                                     noteTagUse(lastUse, *tagId, view.startTime());
                             });
    }
    m_months.releaseDocumentsExcept(cachedBefore);
    writeBackHeldChanges();
    m_summaries.saveIfChanged();
    return lastUse;
}

QList<TimeRecord> AutomergeStorageService::loadRunningRecords() {
    noteDataFolder();
    // A folder seen before and gone now holds no answer: "no timer runs" would be taken for one, and a
    // stop would report success with the timer still running once the folder is back.
    if (m_dataFolderSeen && !StorageFiles::isDirectory(m_layout.basePath()))
        throw AutomergeStorageError::dataFolderMissing(m_layout.basePath());
    QList<TimeRecord> running;
    for (const YearMonth& month : monthsToRead()) {
        const MonthSummary* summary = m_months.summaryInPlaceOfReading(month, m_months.currentStamp(month));
        if (summary && summary->runningIds.empty())
            continue;
        const SharedDocument document = m_months.workingDocument(month, false);
        if (!document)
            continue;
        forEachIdentifiedMap(*document,
                             [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
                                 const AutomergeTimeRecord view(document, map, id);
                                 if (!view.endTime())
                                     running.append(view.asTimeRecord());
                             });
    }
    m_months.handOverUncachedMonths();
    writeBackHeldChanges();
    m_summaries.saveIfChanged();
    sortLatestFirst(running);
    return running;
}

// ---- images

void AutomergeStorageService::saveImage(const QByteArray& data, const TimeRecord& record,
                                        const QString& filename) {
    requireDataFolder();
    m_images.saveImage(data, record, filename);
}

QByteArray AutomergeStorageService::loadImage(const QString& filename, const TimeRecord& record) {
    return m_images.loadImage(filename, record);
}

void AutomergeStorageService::deleteImage(const QString& filename, const TimeRecord& record) {
    m_images.deleteImage(filename, record);
}

QUrl AutomergeStorageService::imageURL(const QString& filename, const TimeRecord& record) const {
    const std::optional<QString> path = m_images.imagePath(filename, record);
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

// ---- change detection

QList<UnreadableStorageFile> AutomergeStorageService::unreadableFiles() const {
    QList<UnreadableStorageFile> report;
    for (const auto& [key, state] : m_months.monthStates()) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (!month)
            continue;
        const bool hasRecoveryFile = state.stamp.recovery.has_value();
        if (state.primaryFailure)
            report.append({UnreadableStorageFile::Kind::month, key,
                           QUrl::fromLocalFile(m_layout.recordDocumentPath(month->year, month->month)),
                           state.primaryFailure->reason, state.primaryFailure->isTransient, hasRecoveryFile,
                           state.entriesKept});
        if (state.recoveryFailure)
            report.append({UnreadableStorageFile::Kind::monthRecovery, key,
                           QUrl::fromLocalFile(m_layout.recoveryDocumentPath(month->year, month->month)),
                           state.recoveryFailure->reason, state.recoveryFailure->isTransient, hasRecoveryFile,
                           state.entriesKept});
    }
    if (const auto& failure = m_tags.failure(); failure && !m_tags.isJudgingUnreadableFile())
        report.append({UnreadableStorageFile::Kind::tags, std::nullopt,
                       QUrl::fromLocalFile(m_layout.tagsDocumentPath()), failure->reason,
                       failure->isTransient, false, m_tags.hasDocument()});
    for (const UnreadableStorageFile& copy : m_copiesNotMerged) {
        if (StorageFiles::itemExists(copy.url.toLocalFile()))
            report.append(copy);
    }
    for (const QString& kept : TagsDocumentCache::unreadableFilesKept(m_layout))
        report.append({UnreadableStorageFile::Kind::unreadableTagsKept, std::nullopt,
                       QUrl::fromLocalFile(kept),
                       QStringLiteral("The tags file could not be read; its bytes were kept here for repair "
                                      "and the tags Quorva held were written in its place."),
                       false, false, true});
    report.append(m_kept.problems());
    return report;
}

void AutomergeStorageService::invalidateCache() {
    m_kept.forgetTakenIn();
    m_tags.clear();
    m_months.clear();
    m_index.clear();
    qCInfo(AppLogger::storage, "invalidateCache: automerge cache cleared");
}

void AutomergeStorageService::mergeExternalChanges() {
    // Without its folder there is nothing to merge with, nor anywhere to write. What is held stays
    // as it is: it may hold what the files lack, and is merged with them once the folder is back (a
    // disk mounted again, a folder moved back).
    // The reload this merge belongs to shows what the documents held bring; a folder gone must not
    // leave it news at every check.
    m_tags.forgetNewsRead();
    m_months.forgetNewsRead();
    if (!StorageFiles::isDirectory(m_layout.basePath())) {
        m_folderGoneAtMerge = true;
        return;
    }
    m_folderGoneAtMerge = false;
    // Another writer's files nearly always hold all this store has: merged without the lock, nothing
    // is left to write.
    m_tags.mergeFileChanges(false);
    m_months.mergeFileChanges(false);
    // Called when the files changed or a retry is due: what failed before is tried again now.
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
    m_summaries.saveIfChanged();
    // What is read from here on shows all of it.
    m_tags.forgetNewsRead();
    m_months.forgetNewsRead();
    qCInfo(AppLogger::storage, "mergeExternalChanges: documents in memory merged with the files");
}

bool AutomergeStorageService::hasChangesToWriteBack() const {
    return m_tags.isAheadOfFile() || m_months.hasChangesToWriteBack();
}

void AutomergeStorageService::writeBackHeldChanges() {
    writeBackHeldChanges(MonthDocumentCache::Retry::whenDue);
}

void AutomergeStorageService::writeBackHeldChanges(MonthDocumentCache::Retry retry) {
    takeInKeptChanges();
    if (!hasChangesToWriteBack() && !m_tags.setAsideFilesChanged()) {
        m_changesKeptForRoom = 0;
        removeKeptChangesTheFilesHold();
        return;
    }
    // Without its folder there is nowhere to write: what the files lack stays in memory.
    if (!StorageFiles::isDirectory(m_layout.basePath()))
        return;
    try {
        StorageFileLock::withExclusiveLock(m_layout.basePath(), [this, retry] {
            m_tags.mergeFileChanges(true, retry == MonthDocumentCache::Retry::now);
            m_months.writeBackHeldChanges(retry);
        });
    } catch (const std::exception& error) {
        // What the files lack stays in memory, for the next write that can take the lock.
        qCCritical(AppLogger::storage, "writeBackHeldChanges: the folder lock could not be taken - %s",
                   error.what());
    }
    if (!hasChangesToWriteBack())
        m_changesKeptForRoom = 0;
    // What the folder still refused (a file gone on a full disk, a tags file turned into a folder).
    keepWhatTheFilesLack();
    removeKeptChangesTheFilesHold();
}

void AutomergeStorageService::noteKeptForWantOfRoom(const QString& reason) {
    ++m_changesKeptForRoom;
    m_unwrittenReason = reason;
    // Kept out of the data folder at once: no ending, signal or crash can take it away from here on.
    keepWhatTheFilesLack();
}

AutomergeStorageService::UnwrittenChanges AutomergeStorageService::unwrittenChanges() const {
    UnwrittenChanges unwritten;
    unwritten.documents =
        int(m_months.documentsTheFilesLack().size()) + (m_tags.documentTheFileLacks() ? 1 : 0);
    if (unwritten.documents == 0)
        return unwritten;
    unwritten.changes = std::max(m_changesKeptForRoom, unwritten.documents);
    if (!StorageFiles::isDirectory(m_layout.basePath()))
        unwritten.reason = QStringLiteral("The data folder can't be found.");
    else if (!m_unwrittenReason.isEmpty())
        unwritten.reason = m_unwrittenReason;
    else
        unwritten.reason = QStringLiteral("The data folder did not take them.");
    return unwritten;
}

std::vector<std::pair<QString, SharedDocument>> AutomergeStorageService::documentsTheFilesLack() const {
    std::vector<std::pair<QString, SharedDocument>> documents;
    for (const auto& [month, document] : m_months.documentsTheFilesLack())
        documents.emplace_back(KeptChangesFolder::monthPath(month), document);
    if (const SharedDocument tags = m_tags.documentTheFileLacks())
        documents.emplace_back(KeptChangesFolder::tagsPath, tags);
    return documents;
}

void AutomergeStorageService::keepWhatTheFilesLack() {
    const std::vector<std::pair<QString, SharedDocument>> documents = documentsTheFilesLack();
    const auto publish = qScopeGuard([this, lacking = documents.size()] {
        Published now;
        if (lacking > 0) {
            now.unwritten = unwrittenChanges();
            now.kept.folder = m_kept.path();
            now.kept.failure = m_keepFailure;
            now.kept.documents = m_keepFailure ? 0 : int(lacking);
        }
        const std::lock_guard lock(m_publishedMutex);
        m_published = now;
    });
    if (documents.empty())
        return;
    try {
        if (const int written = m_kept.keep(documents); written > 0)
            qCInfo(AppLogger::storage, "kept changes: %d documents the data folder lacks kept in %s", written,
                   qUtf8Printable(m_kept.runPath()));
        m_keepFailure.reset();
    } catch (const std::exception& error) {
        // Held in memory still, and tried again at the next change or write-back, and at the end.
        m_keepFailure = QString::fromUtf8(error.what());
        qCCritical(AppLogger::storage, "kept changes: could not be written to %s - %s",
                   qUtf8Printable(m_kept.path()), error.what());
    }
}

AutomergeStorageService::Published AutomergeStorageService::published() const {
    const std::lock_guard lock(m_publishedMutex);
    return m_published;
}

AutomergeStorageService::KeptAside AutomergeStorageService::keepUnwrittenChangesAside() {
    KeptAside kept;
    kept.folder = m_kept.path();
    keepWhatTheFilesLack();
    if (m_keepFailure) {
        kept.failure = m_keepFailure;
        return kept;
    }
    kept.documents = int(documentsTheFilesLack().size());
    if (kept.documents > 0)
        qCWarning(AppLogger::storage, "kept changes: %d documents the data folder lacks kept in %s",
                  kept.documents, qUtf8Printable(kept.folder));
    return kept;
}

void AutomergeStorageService::holdFile(const QString& path, const automerge::Document& merged) {
    // The file as it is now may lack what the repair wrote (an older copy put back the moment after,
    // garbage over it): `merged` is merged into the document held either way, and what the files
    // then lack is kept at once, as the copies it came from are gone.
    QString relative;
    bool held = false;
    try {
        if (path == m_layout.tagsDocumentPath()) {
            relative = KeptChangesFolder::tagsPath;
            held = m_tags.adopt(merged);
        } else {
            const QFileInfo file(path);
            const std::optional<int> month = DataFolderLayout::monthOfFileName(file.fileName());
            bool isYear = false;
            const int year = file.dir().dirName().toInt(&isYear);
            if (!month || !isYear ||
                QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(m_layout.yearPath(year)))
                return;
            relative = KeptChangesFolder::monthPath({year, *month});
            held = m_months.adopt({year, *month}, merged);
            const MonthState* state = m_months.state(DataFolderLayout::monthKey({year, *month}));
            held = held && state && !state->primaryFailure;
        }
    } catch (const std::exception& error) {
        qCWarning(AppLogger::storage, "%s could not be held after its merge - %s", qUtf8Printable(path),
                  error.what());
    }
    if (relative.isEmpty())
        return;
    if (held) {
        keepWhatTheFilesLack();
        return;
    }
    // The file does not read: what the copies brought is kept until it reads again.
    try {
        m_kept.keep({{relative, AutomergeDocument::load(AutomergeDocument::save(merged))}}, false);
        qCWarning(AppLogger::storage, "%s does not read after its merge; what the copies brought is kept",
                  qUtf8Printable(path));
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage, "what the copies merged into %s brought could not be kept - %s",
                   qUtf8Printable(path), error.what());
    }
}

QString AutomergeStorageService::endingMessage(const UnwrittenChanges& unwritten, const KeptAside& kept) {
    if (unwritten.documents == 0)
        return {};
    const QString changes = unwritten.changes == 1 ? QStringLiteral("1 change")
                                                   : QStringLiteral("%1 changes").arg(unwritten.changes);
    if (kept.failure)
        return QStringLiteral(
                   "%1 not saved: the data folder did not take them (%2), and they could not be kept in "
                   "%3 either (%4).")
            .arg(changes, unwritten.reason, kept.folder, *kept.failure);
    return QStringLiteral(
               "%1 not saved in the data folder (%2): kept in %3, and saved there at Quorva's next "
               "start on this folder.")
        .arg(changes, unwritten.reason, kept.folder);
}

bool AutomergeStorageService::takeKeptChangesSaved() {
    return std::exchange(m_keptChangesSaved, false);
}

void AutomergeStorageService::takeInKeptChanges() {
    if (!StorageFiles::isDirectory(m_layout.basePath()))
        return;
    m_kept.takeIn([this](const QString& relative, const automerge::Document& document) {
        if (relative == KeptChangesFolder::tagsPath)
            return m_tags.adopt(document);
        const std::optional<YearMonth> month = KeptChangesFolder::monthOf(relative);
        return month && m_months.adopt(*month, document);
    });
}

void AutomergeStorageService::removeKeptChangesTheFilesHold() {
    const bool saved = m_kept.removeWhatTheFilesHold([this](const QString& relative) {
        QStringList files;
        if (relative == KeptChangesFolder::tagsPath) {
            if (m_tags.fileHoldsAll())
                files.append(m_layout.tagsDocumentPath());
        } else if (const std::optional<YearMonth> month = KeptChangesFolder::monthOf(relative);
                   month && m_months.filesHoldAll(*month)) {
            for (const QString& file : {m_layout.recordDocumentPath(month->year, month->month),
                                        m_layout.recoveryDocumentPath(month->year, month->month)}) {
                if (StorageFiles::itemExists(file))
                    files.append(file);
            }
        }
        return files;
    });
    m_keptChangesSaved = m_keptChangesSaved || saved;
}

void AutomergeStorageService::writeBackBeforeEnding() {
    if (!StorageFiles::isDirectory(m_layout.basePath()))
        return;
    m_months.forgetFilesChangedBehindTheirStamps();
    if (m_tags.hasDocument() && StorageFiles::stamp(m_layout.tagsDocumentPath()))
        m_tags.forgetStamp();
    m_tags.judgeUnreadableFileNow();
    mergeExternalChanges();
}

QList<RewrittenStorageFile> AutomergeStorageService::takeRewrittenFiles() {
    QList<RewrittenStorageFile> rewritten;
    for (const QString& key : m_months.takeRewrittenMonths()) {
        if (const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key))
            rewritten.append({key, m_layout.recordDocumentPath(month->year, month->month)});
    }
    if (m_tags.takeRewritten())
        rewritten.append({std::nullopt, m_layout.tagsDocumentPath()});
    return rewritten;
}

bool AutomergeStorageService::hasExternalChanges() const {
    const auto changed = [](const QString& path, const std::optional<FileStamp>& known) {
        return StorageFiles::stamp(path) != known;
    };
    // The folder came back: whatever it holds now is to be merged, even files as they were left.
    if (m_folderGoneAtMerge && StorageFiles::isDirectory(m_layout.basePath()))
        return true;
    if (changed(m_layout.tagsDocumentPath(), m_tags.stamp()))
        return true;
    // Taken in already, by a write of this store: the files are as it knows them, what it shows is not.
    if (m_tags.hasNewsRead() || m_months.hasNewsRead())
        return true;
    if (m_tags.isDueForRetry() || m_tags.setAsideFilesChanged())
        return true;
    // Documents kept by a run (an earlier one, or another program now) not merged yet or changed since.
    if (m_kept.hasFilesToTakeIn())
        return true;
    for (const auto& [key, state] : m_months.monthStates()) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (!month)
            continue;
        if (changed(m_layout.recordDocumentPath(month->year, month->month), state.stamp.primary) ||
            changed(m_layout.recoveryDocumentPath(month->year, month->month), state.stamp.recovery) ||
            m_months.isDueForRetry(state))
            return true;
        // A stamp of no file says nothing of entries held: they have to be written.
        if (state.stamp.isAbsent() && !state.aheadOfFiles && m_months.holdsEntries(key))
            return true;
    }
    QStringList otherFiles;
    for (const YearMonth& month : m_layout.monthFilesOnDisk(&otherFiles)) {
        if (!m_months.state(DataFolderLayout::monthKey(month)) &&
            (changed(m_layout.recordDocumentPath(month.year, month.month), std::nullopt) ||
             changed(m_layout.recoveryDocumentPath(month.year, month.month), std::nullopt)))
            return true;
    }
    return hasConflictCopiesToMerge(std::move(otherFiles));
}

bool AutomergeStorageService::hasConflictCopiesToMerge(QStringList yearFolderFiles) const {
    // A copy appears beside a file that did not change: no stamp this store keeps shows it.
    const qsizetype inYearFolders = yearFolderFiles.size();
    if (const auto entries = StorageFiles::list(m_layout.basePath())) {
        for (const StorageFiles::DirectoryEntry& entry : *entries) {
            if (!entry.isDirectory && !entry.name.startsWith(QLatin1Char('.')))
                yearFolderFiles.append(StorageFiles::join(m_layout.basePath(), entry.name));
        }
    }
    yearFolderFiles.append(ConflictResolutionService::misplacedCopiesInRecords(m_layout.basePath()));
    for (qsizetype i = 0; i < yearFolderFiles.size(); ++i) {
        const QString& path = yearFolderFiles.at(i);
        const QString name = StorageFiles::fileName(path);
        // Only what a repair merges or reports: anything else would be a change at every check.
        const bool copy = i < inYearFolders
                              ? ConflictResolutionService::isMonthCopyName(name)
                              : (name.endsWith(QLatin1String(".automerge")) &&
                                 ConflictResolutionService::isConflictCopyName(name)) ||
                                    ConflictResolutionService::isUnrecognisedCopyName(name, false) ||
                                    ConflictResolutionService::isMonthCopyName(name);
        if (!copy)
            continue;
        const auto left = m_conflictCopiesLeft.constFind(path);
        if (left == m_conflictCopiesLeft.cend() || *left != StorageFiles::stamp(path))
            return true;
    }
    // A file that did not read has changed since: its copies may go in now.
    for (auto file = m_filesNotReadWithCopies.cbegin(); file != m_filesNotReadWithCopies.cend(); ++file) {
        if (StorageFiles::stamp(file.key()) != file.value())
            return true;
    }
    // A copy left in place that is gone (merged elsewhere, renamed or removed) may take a warning with it.
    for (auto left = m_conflictCopiesLeft.cbegin(); left != m_conflictCopiesLeft.cend(); ++left) {
        if (!StorageFiles::itemExists(left.key()))
            return true;
    }
    return false;
}

void AutomergeStorageService::noteConflictCopiesLeft(const QStringList& copies,
                                                     const QList<UnreadableStorageFile>& notMerged,
                                                     const QStringList& filesNotRead) {
    m_conflictCopiesLeft.clear();
    for (const QString& copy : copies)
        m_conflictCopiesLeft.insert(copy, StorageFiles::stamp(copy));
    m_filesNotReadWithCopies.clear();
    for (const QString& file : filesNotRead)
        m_filesNotReadWithCopies.insert(file, StorageFiles::stamp(file));
    m_copiesNotMerged = notMerged;
}

} // namespace quorva
