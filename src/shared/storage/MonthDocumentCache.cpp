#include "shared/storage/MonthDocumentCache.h"

#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/Logger.h"

#include <QUrl>

#include <algorithm>

namespace quorva {

namespace {

// Merges what the document held in memory has into the one just read from the month's files;
// whether the files lacked any of it. A file put back to an older state (a sync tool's older copy,
// a backup restored) must not take away what was written since: the documents are CRDTs, so the
// union holds every change of both, deletions included.
bool mergeHeldChanges(const QString& monthKey, automerge::Document& read, const automerge::Document& held) {
    const std::vector<automerge::ChangeHash> before = read.heads();
    try {
        read.merge(held);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage,
                   "month %s: the document in memory could not be merged with the files - %s",
                   qUtf8Printable(monthKey), error.what());
        return false;
    }
    if (read.heads() == before)
        return false;
    qCWarning(AppLogger::storage,
              "month %s: the files lack changes held in memory; they are kept and written back",
              qUtf8Printable(monthKey));
    return true;
}

} // namespace

MonthDocumentCache::MonthDocumentCache(const DataFolderLayout& layout, RecordMonthIndex& index, Clock now,
                                       MonthSummaryCache* summaries, VerifiedChangesCache* verified,
                                       MonthRecordsCache* records)
    : m_layout(layout), m_index(index), m_now(std::move(now)), m_summaries(summaries), m_verified(verified),
      m_records(records) {}

MonthStamp MonthDocumentCache::currentStamp(YearMonth month) const {
    return {StorageFiles::stamp(m_layout.recordDocumentPath(month.year, month.month)),
            StorageFiles::stamp(m_layout.recoveryDocumentPath(month.year, month.month))};
}

const MonthState* MonthDocumentCache::state(const QString& monthKey) const {
    const auto found = m_monthStates.find(monthKey);
    return found == m_monthStates.end() ? nullptr : &found->second;
}

QStringList MonthDocumentCache::cachedMonthKeys() const {
    QStringList keys;
    for (const auto& [key, document] : m_recordDocuments)
        keys.append(key);
    return keys;
}

qint64 MonthDocumentCache::retryDelayMs(bool transientFailure, int unwrittenTries) {
    if (transientFailure)
        return transientRetrySeconds * 1000;
    return std::min<qint64>(longestUnwrittenRetrySeconds * 1000, qint64(1000)
                                                                     << std::clamp(unwrittenTries - 1, 0, 6));
}

bool MonthDocumentCache::isDueForRetry(const MonthState& state) const {
    return (state.hasTransientFailure() || state.aheadOfFiles) &&
           state.checkedAt.msecsTo(m_now()) >=
               retryDelayMs(state.hasTransientFailure(), state.unwrittenTries);
}

void MonthDocumentCache::keepUnwritten(YearMonth month, const SharedDocument& document) {
    const QString key = DataFolderLayout::monthKey(month);
    auto found = m_monthStates.find(key);
    if (found == m_monthStates.end())
        found = m_monthStates
                    .emplace(key, MonthState{currentStamp(month), MonthRecovery::WriteTarget::primary, false,
                                             std::nullopt, std::nullopt, m_now()})
                    .first;
    MonthState& state = found->second;
    state.aheadOfFiles = true;
    state.checkedAt = m_now();
    ++state.unwrittenTries;
    qCWarning(AppLogger::storage, "month %s: a change could not be written for want of room; it is kept",
              qUtf8Printable(key));
    m_pendingRecords.erase(key);
    m_recordDocuments[key] = document;
    indexAndSummarise(key, state, MonthRecordIds::of(*document));
}

void MonthDocumentCache::indexAndSummarise(const QString& monthKey, const MonthState& state,
                                           MonthRecordIds ids) {
    if (m_summaries) {
        // A month with a failing or pending file is read in full every time.
        if (state.isHealthy())
            m_summaries->remember(monthKey, MonthSummary::of(state.stamp, ids));
        else
            m_summaries->forget(monthKey);
    }
    m_index.indexMonth(monthKey, std::move(ids.all));
}

const MonthSummary* MonthDocumentCache::summaryInPlaceOfReading(YearMonth month, const MonthStamp& stamp) {
    if (!m_summaries)
        return nullptr;
    const QString key = DataFolderLayout::monthKey(month);
    const MonthSummary* summary = m_summaries->summary(key, stamp);
    if (!summary)
        return nullptr;
    if (const auto found = m_monthStates.find(key);
        found != m_monthStates.end() && found->second.stamp == stamp)
        return found->second.isHealthy() ? summary : nullptr;
    // The document in memory may hold what the files no longer do: it is merged with them when read.
    if (m_recordDocuments.count(key))
        return nullptr;
    m_pendingRecords.erase(key);
    m_monthStates[key] =
        MonthState{stamp, MonthRecovery::WriteTarget::primary, false, std::nullopt, std::nullopt, m_now()};
    m_index.indexMonthFiltered(key, summary->records);
    return summary;
}

std::optional<QList<TimeRecord>> MonthDocumentCache::recordsInPlaceOfReading(YearMonth month) {
    if (!m_records)
        return std::nullopt;
    const QString key = DataFolderLayout::monthKey(month);
    // Taken before the bytes are read: a file replaced during the read shows a new stamp next time.
    const MonthStamp stamp = currentStamp(month);
    if (!stamp.primary || stamp.recovery || !stamp.primary->isExaminable())
        return std::nullopt;
    // The document in memory answers, or is merged with the files when they changed.
    if (m_recordDocuments.count(key))
        return std::nullopt;
    // A month found unusable keeps its decision.
    if (const auto found = m_monthStates.find(key);
        found != m_monthStates.end() && found->second.stamp == stamp && !found->second.isHealthy())
        return std::nullopt;
    const QString path = m_layout.recordDocumentPath(month.year, month.month);
    // Reading the document refuses a link to another month's file.
    if (m_layout.otherDataFileLinkedFrom(path))
        return std::nullopt;
    std::optional<QByteArray> bytes;
    try {
        bytes = StorageFiles::readAllIfPresent(path);
    } catch (const std::exception&) {
        // Reading the document reports the failure.
        return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    std::optional<QList<TimeRecord>> records =
        m_records->find(path, *stamp.primary, MonthRecordsCache::digestOf(*bytes));
    if (!records)
        return std::nullopt;
    m_recordDocuments.erase(key);
    m_pendingRecords.erase(key);
    const MonthState& state = m_monthStates[key] =
        MonthState{stamp, MonthRecovery::WriteTarget::primary, false, std::nullopt, std::nullopt, m_now()};
    MonthRecordIds ids;
    for (const TimeRecord& record : *records) {
        ids.all.insert(record.id());
        if (!record.endTime())
            ids.running.push_back(record.id());
    }
    std::sort(ids.running.begin(), ids.running.end());
    // No document of the month is in memory: it is known by its summary alone, as once handed over.
    if (m_summaries)
        m_summaries->remember(key, MonthSummary::of(state.stamp, ids));
    if (!indexBySummary(key, state))
        m_index.indexMonth(key, std::move(ids.all));
    return records;
}

bool MonthDocumentCache::awaitsRecords(YearMonth month) const {
    const QString key = DataFolderLayout::monthKey(month);
    const auto pending = m_pendingRecords.find(key);
    const auto found = m_monthStates.find(key);
    return pending != m_pendingRecords.end() && found != m_monthStates.end() &&
           found->second.stamp.primary == pending->second.stamp;
}

void MonthDocumentCache::rememberRecords(YearMonth month, const QList<TimeRecord>& records) {
    if (!m_records || !awaitsRecords(month))
        return;
    const auto pending = m_pendingRecords.find(DataFolderLayout::monthKey(month));
    // A record key whose value is no record would be missing from the kept records' index.
    if (records.size() == pending->second.recordKeys)
        m_records->remember(m_layout.recordDocumentPath(month.year, month.month), pending->second.stamp,
                            pending->second.digest, records);
    m_pendingRecords.erase(pending);
}

void MonthDocumentCache::notePrimaryBytes(const QString& monthKey, const MonthState& state,
                                          const QByteArray& digest, qsizetype recordKeys) {
    if (m_records && state.isHealthy() && state.stamp.primary && !state.stamp.recovery && !digest.isEmpty())
        m_pendingRecords[monthKey] = PendingRecords{*state.stamp.primary, digest, recordKeys};
    else
        m_pendingRecords.erase(monthKey);
}

SharedDocument MonthDocumentCache::workingDocument(YearMonth month, bool fresh) {
    const QString key = DataFolderLayout::monthKey(month);
    // Taken before anything is read: a file replaced during the read shows a new stamp next time.
    const MonthStamp stamp = currentStamp(month);
    const auto cached = m_recordDocuments.find(key);
    const auto found = m_monthStates.find(key);
    if (found == m_monthStates.end()) {
        if (stamp.isAbsent() && cached != m_recordDocuments.end())
            return cached->second;
    } else if (const MonthState& state = found->second;
               state.stamp == stamp && !isDueForRetry(state) &&
               !(stamp.isAbsent() && !state.aheadOfFiles && holdsEntries(key))) {
        // Unchanged stamps mean the cached document is what the files hold (every writer of ours makes
        // the stamp change, down to the nanosecond and the inode), so a fresh read of a healthy month
        // may use it; a month with a failing file is always read again.
        const bool healthy = !state.primaryFailure && !state.recoveryFailure;
        if (cached != m_recordDocuments.end() && (!fresh || healthy))
            return cached->second;
        if (!fresh && state.writeTarget == MonthRecovery::WriteTarget::none)
            return nullptr;
    }

    // Kept until the files' document has been merged with it.
    const SharedDocument held = cached == m_recordDocuments.end() ? SharedDocument() : cached->second;
    // A write-back that keeps failing keeps its growing wait between tries.
    const int unwrittenTries = found == m_monthStates.end() ? 0 : found->second.unwrittenTries;
    if (!held)
        evictOldDocumentsIfNeeded();
    // Entries in memory that the files may no longer give: never dropped for what the files say now.
    const bool holdsEntries = held && !held->heads().empty();

    m_pendingRecords.erase(key);
    if (stamp.isAbsent() && holdsEntries) {
        // The month's files went away (deleted, or gone for a moment while a sync tool puts another
        // copy in place): what is held stays and is written back. A month is emptied by deleting its
        // entries, not its file.
        qCWarning(AppLogger::storage, "month %s: its files are gone; the entries held in memory are kept",
                  qUtf8Printable(key));
        MonthState& state = m_monthStates[key];
        state = MonthState{
            stamp, MonthRecovery::WriteTarget::primary, false, std::nullopt, std::nullopt, m_now(), true};
        state.unwrittenTries = unwrittenTries;
        m_goneWhileHeld.insert(key);
        indexAndSummarise(key, state, MonthRecordIds::of(*held));
        return held;
    }
    if (stamp.isAbsent()) {
        SharedDocument document = AutomergeDocument::create();
        m_monthStates.erase(key);
        m_index.removeMonth(key);
        if (m_summaries)
            m_summaries->forget(key);
        m_recordDocuments[key] = document;
        return document;
    }

    const QString primaryPath = m_layout.recordDocumentPath(month.year, month.month);
    const QString recoveryPath = m_layout.recoveryDocumentPath(month.year, month.month);
    QByteArray primaryDigest;
    const MonthRecovery::Resolution resolution =
        MonthRecovery::resolve(primaryPath, recoveryPath, stamp, m_verified, &primaryDigest, &m_layout);
    m_goneWhileHeld.remove(key);
    // A file that cannot be read (half written, cut short, no document at all) takes nothing away
    // either: the document held is merged into what the month's readable file gives, or into the new
    // document that the recovery copy will take, and kept as it is when neither file can be used.
    SharedDocument document = resolution.document;
    bool aheadOfFiles = false;
    if (held && document) {
        aheadOfFiles = mergeHeldChanges(key, *document, *held);
        if (document->heads() != held->heads())
            m_newsRead.insert(key);
    } else if (holdsEntries) {
        document = held;
        aheadOfFiles = true;
    }
    const bool readable = !resolution.primaryFailure && !resolution.recoveryFailure;
    m_monthStates[key] = MonthState{stamp,
                                    resolution.writeTarget,
                                    resolution.needsConsolidation,
                                    resolution.primaryFailure,
                                    resolution.recoveryFailure,
                                    m_now(),
                                    aheadOfFiles,
                                    holdsEntries && !readable,
                                    aheadOfFiles ? unwrittenTries : 0};
    for (const auto& failure : {resolution.primaryFailure, resolution.recoveryFailure}) {
        if (failure)
            qCCritical(AppLogger::storage, "month %s: unreadable file - %s", qUtf8Printable(key),
                       qUtf8Printable(failure->reason));
    }
    if (document) {
        m_recordDocuments[key] = document;
        m_heldDigests[key] = primaryDigest;
        // One pass over the records serves the index and the summary.
        MonthRecordIds ids = MonthRecordIds::of(*document);
        notePrimaryBytes(key, m_monthStates[key], primaryDigest, ids.all.size());
        indexAndSummarise(key, m_monthStates[key], std::move(ids));
        return document;
    }
    m_recordDocuments.erase(key);
    m_index.removeMonth(key);
    if (m_summaries)
        m_summaries->forget(key);
    return nullptr;
}

SharedDocument MonthDocumentCache::loadRecordDocument(YearMonth month, bool fresh) {
    SharedDocument document = workingDocument(month, fresh);
    // A document kept while neither file can be used is for reading: no write may change it.
    const MonthState* found = state(DataFolderLayout::monthKey(month));
    if (!document || (found && found->writeTarget == MonthRecovery::WriteTarget::none))
        throw AutomergeStorageError::monthUnreadable(
            DataFolderLayout::monthKey(month),
            QUrl::fromLocalFile(m_layout.recordDocumentPath(month.year, month.month)),
            QUrl::fromLocalFile(m_layout.recoveryDocumentPath(month.year, month.month)));
    return document;
}

void MonthDocumentCache::saveRecordDocument(const SharedDocument& document, YearMonth month) {
    storeRecordDocument(document, month, std::nullopt, Keep::document);
}

void MonthDocumentCache::saveRecordDocument(const SharedDocument& document, YearMonth month,
                                            EncodedDocument encoded, Keep keep) {
    storeRecordDocument(document, month, std::move(encoded), keep);
}

MonthDocumentCache::EncodedDocument
MonthDocumentCache::encodeRecordDocument(automerge::Document& document) const {
    AutomergeDocument::commitNow(document);
    EncodedDocument encoded;
    encoded.bytes = AutomergeDocument::save(document);
    if (m_verified) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(encoded.bytes.constData());
        encoded.verified =
            document.verifiedChanges(std::span<const std::uint8_t>(data, size_t(encoded.bytes.size())));
    }
    if (m_records)
        encoded.digest = MonthRecordsCache::digestOf(encoded.bytes);
    encoded.ids = MonthRecordIds::of(document);
    return encoded;
}

void MonthDocumentCache::writeBeside(YearMonth month, EncodedDocument& encoded) const {
    const auto existing = m_monthStates.find(DataFolderLayout::monthKey(month));
    if (existing != m_monthStates.end() &&
        (existing->second.writeTarget != MonthRecovery::WriteTarget::primary ||
         existing->second.needsConsolidation))
        return;
    StorageFiles::ensureDirectoryExistsWithin(m_layout.basePath(), m_layout.yearPath(month.year));
    encoded.written =
        StorageFiles::prepareWrite(m_layout.recordDocumentPath(month.year, month.month), encoded.bytes);
}

void MonthDocumentCache::storeRecordDocument(const SharedDocument& document, YearMonth month,
                                             std::optional<EncodedDocument> encoded, Keep keep) {
    const QString key = DataFolderLayout::monthKey(month);
    const QString primaryPath = m_layout.recordDocumentPath(month.year, month.month);
    const QString recoveryPath = m_layout.recoveryDocumentPath(month.year, month.month);
    const auto existing = m_monthStates.find(key);
    MonthState state =
        existing != m_monthStates.end() ? existing->second : MonthState{MonthStamp::absent(),
                                                                        MonthRecovery::WriteTarget::primary,
                                                                        false,
                                                                        std::nullopt,
                                                                        std::nullopt,
                                                                        m_now()};

    StorageFiles::ensureDirectoryExistsWithin(m_layout.basePath(), m_layout.yearPath(month.year));

    const bool idsKnown = encoded.has_value();
    // Encoded here unless the caller did.
    const auto write = [&](const QString& path, std::optional<FileStamp>& stamp) -> const QByteArray& {
        if (!encoded) {
            AutomergeDocument::commitNow(*document);
            encoded = EncodedDocument{AutomergeDocument::save(*document), std::nullopt, {}, {}, std::nullopt};
        }
        // The stamp of this write, not of whatever took the path since: a file deleted or replaced
        // right after it is then a change that the next check finds.
        if (encoded->written && encoded->written->requestedPath() == path)
            stamp = StorageFiles::putInPlace(*encoded->written);
        else
            stamp = StorageFiles::writeAtomically(path, encoded->bytes);
        if (encoded->verified && m_verified && stamp)
            m_verified->remember(path, *stamp, *encoded->verified);
        else if (!encoded->verified)
            rememberVerified(path, stamp, *document, encoded->bytes);
        return encoded->bytes;
    };
    QByteArray primaryDigest;
    switch (state.writeTarget) {
    case MonthRecovery::WriteTarget::none:
        throw AutomergeStorageError::monthUnreadable(key, QUrl::fromLocalFile(primaryPath),
                                                     QUrl::fromLocalFile(recoveryPath));
    case MonthRecovery::WriteTarget::recovery:
        // An empty document while no recovery copy exists holds nothing worth a file.
        if (state.stamp.recovery || !document->keys(automerge::ROOT).empty())
            write(recoveryPath, state.stamp.recovery);
        break;
    case MonthRecovery::WriteTarget::primary:
        const QByteArray& bytes = write(primaryPath, state.stamp.primary);
        primaryDigest =
            idsKnown && !encoded->digest.isEmpty() ? encoded->digest : MonthRecordsCache::digestOf(bytes);
        if (state.needsConsolidation && StorageFiles::stamp(recoveryPath) == state.stamp.recovery) {
            // Only a recovery copy nobody changed since it was merged may go.
            try {
                StorageFiles::removeFile(recoveryPath);
                state.stamp.recovery.reset();
                state.needsConsolidation = false;
                qCInfo(AppLogger::storage, "month %s: recovery file consolidated", qUtf8Printable(key));
            } catch (const std::exception& error) {
                qCCritical(AppLogger::storage, "month %s: recovery file not removed - %s",
                           qUtf8Printable(key), error.what());
            }
        }
        break;
    }
    state.aheadOfFiles = false;
    state.unwrittenTries = 0;
    if (m_goneWhileHeld.remove(key))
        m_rewritten.append(key);
    // Saves run under the folder lock, so temporaries old enough are left by writers that died.
    const int stale = StorageFiles::removeStaleTemporaries(primaryPath) +
                      StorageFiles::removeStaleTemporaries(recoveryPath);
    if (stale > 0)
        qCInfo(AppLogger::storage, "month %s: %d stale temporary files removed", qUtf8Printable(key), stale);

    m_monthStates[key] = state;
    m_heldDigests[key] = primaryDigest;
    MonthRecordIds ids = idsKnown ? std::move(encoded->ids) : MonthRecordIds::of(*document);
    notePrimaryBytes(key, state, primaryDigest, ids.all.size());
    if (keep == Keep::summary && m_summaries && state.isHealthy()) {
        // As handOverUncachedMonths leaves it, without listing the records first.
        m_summaries->remember(key, MonthSummary::of(state.stamp, ids));
        if (indexBySummary(key, state)) {
            m_recordDocuments.erase(key);
            return;
        }
    }
    if (m_recordDocuments.find(key) == m_recordDocuments.end())
        evictOldDocumentsIfNeeded();
    m_recordDocuments[key] = document;
    indexAndSummarise(key, state, std::move(ids));
}

void MonthDocumentCache::rememberVerified(const QString& path, const std::optional<FileStamp>& stamp,
                                          const automerge::Document& document, const QByteArray& saved) {
    if (!m_verified || !stamp)
        return;
    // The document made these bytes from its own history, whose hashes it computed itself.
    const auto* data = reinterpret_cast<const std::uint8_t*>(saved.constData());
    if (const std::optional<automerge::VerifiedChanges> verified =
            document.verifiedChanges(std::span<const std::uint8_t>(data, size_t(saved.size()))))
        m_verified->remember(path, *stamp, *verified);
}

void MonthDocumentCache::changeNotWritten(YearMonth month, const automerge::Document& changed,
                                          std::size_t changesBefore) {
    const QString key = DataFolderLayout::monthKey(month);
    const auto found = m_monthStates.find(key);
    const auto held = m_recordDocuments.find(key);
    if (held != m_recordDocuments.end() && held->second.get() != &changed)
        return;
    if (found == m_monthStates.end() || held == m_recordDocuments.end()) {
        // Nothing of the month is held: its files give what it has.
        forget(key);
        return;
    }
    SharedDocument before;
    try {
        before = AutomergeDocument::asItWas(changed, changesBefore);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage, "month %s: a change was not written, nor taken back - %s",
                   qUtf8Printable(key), error.what());
        forget(key);
        return;
    }
    // The state is as the last read or write left it: a failed write changes none of it.
    qCWarning(AppLogger::storage, "month %s: a change was not written; what was held before it is kept",
              qUtf8Printable(key));
    m_pendingRecords.erase(key);
    indexAndSummarise(key, found->second, MonthRecordIds::of(*before));
    m_recordDocuments[key] = std::move(before);
}

void MonthDocumentCache::forget(const QString& monthKey) {
    m_heldDigests.erase(monthKey);
    m_goneWhileHeld.remove(monthKey);
    m_recordDocuments.erase(monthKey);
    m_pendingRecords.erase(monthKey);
    m_monthStates.erase(monthKey);
    m_index.removeMonth(monthKey);
    if (m_summaries)
        m_summaries->forget(monthKey);
}

void MonthDocumentCache::releaseDocumentsExcept(const QStringList& monthKeys) {
    std::vector<SharedDocument> released;
    for (auto document = m_recordDocuments.begin(); document != m_recordDocuments.end();) {
        if (monthKeys.contains(document->first) || isAheadOfFiles(document->first)) {
            ++document;
        } else {
            released.push_back(std::move(document->second));
            document = m_recordDocuments.erase(document);
        }
    }
    // Freeing years of months takes a while; the next read or write need not wait for it.
    freeInBackground(std::move(released));
    handOverUncachedMonths();
}

void MonthDocumentCache::handOverUncachedMonths() {
    for (const auto& [key, state] : m_monthStates) {
        if (!m_recordDocuments.count(key) && m_index.listsRecordsOf(key))
            indexBySummary(key, state);
    }
}

bool MonthDocumentCache::indexBySummary(const QString& monthKey, const MonthState& state) {
    if (!m_summaries || !state.isHealthy())
        return false;
    const MonthSummary* summary = m_summaries->summary(monthKey, state.stamp);
    if (!summary)
        return false;
    m_index.indexMonthFiltered(monthKey, summary->records);
    return true;
}

void MonthDocumentCache::clear() {
    m_heldDigests.clear();
    m_goneWhileHeld.clear();
    m_recordDocuments.clear();
    m_pendingRecords.clear();
    m_monthStates.clear();
}

bool MonthDocumentCache::isAheadOfFiles(const QString& monthKey) const {
    const MonthState* found = state(monthKey);
    return found && found->aheadOfFiles;
}

void MonthDocumentCache::evictOldDocumentsIfNeeded() {
    // Oldest months by key go first, whatever was used last: the recent months are the busy ones. A
    // document holding what its files lack stays until it is written.
    while (m_recordDocuments.size() >= size_t(maxCachedDocuments)) {
        const auto evicted = std::find_if(m_recordDocuments.begin(), m_recordDocuments.end(),
                                          [this](const auto& entry) { return !isAheadOfFiles(entry.first); });
        if (evicted == m_recordDocuments.end())
            return;
        m_pendingRecords.erase(evicted->first);
        m_recordDocuments.erase(evicted);
    }
}

void MonthDocumentCache::mergeFileChanges(bool writeBack) {
    // Months known without a document in memory are read again at their next use, as after clear().
    for (auto state = m_monthStates.begin(); state != m_monthStates.end();) {
        if (m_recordDocuments.count(state->first)) {
            ++state;
            continue;
        }
        m_pendingRecords.erase(state->first);
        m_index.removeMonth(state->first);
        state = m_monthStates.erase(state);
    }
    for (const QString& key : cachedMonthKeys()) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (!month)
            continue;
        const SharedDocument document = workingDocument(*month, true);
        if (writeBack && document)
            writeBackIfNeeded(document, key, *month);
    }
}

bool MonthDocumentCache::holdsEntries(const QString& monthKey) const {
    const auto cached = m_recordDocuments.find(monthKey);
    return cached != m_recordDocuments.end() && !cached->second->heads().empty();
}

bool MonthDocumentCache::needsWriteBack(const MonthState& state) {
    return (state.aheadOfFiles && state.writeTarget != MonthRecovery::WriteTarget::none) ||
           (state.needsConsolidation && state.writeTarget == MonthRecovery::WriteTarget::primary);
}

bool MonthDocumentCache::hasChangesToWriteBack() const {
    return std::any_of(m_monthStates.begin(), m_monthStates.end(), [this](const auto& entry) {
        return needsWriteBack(entry.second) && m_recordDocuments.count(entry.first);
    });
}

std::vector<std::pair<YearMonth, SharedDocument>> MonthDocumentCache::documentsTheFilesLack() const {
    std::vector<std::pair<YearMonth, SharedDocument>> lacking;
    for (const auto& [key, document] : m_recordDocuments) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        const MonthState* known = state(key);
        if (!month || document->heads().empty())
            continue;
        const bool lacks =
            known ? known->aheadOfFiles || known->stamp.isAbsent() : currentStamp(*month).isAbsent();
        if (lacks)
            lacking.emplace_back(*month, document);
    }
    return lacking;
}

bool MonthDocumentCache::adopt(YearMonth month, const automerge::Document& kept) {
    const SharedDocument document = workingDocument(month, true);
    const QString key = DataFolderLayout::monthKey(month);
    auto found = m_monthStates.find(key);
    // A month with no file yet (or any more) is known from now on as one held ahead of its files.
    if (document && found == m_monthStates.end())
        found = m_monthStates
                    .emplace(key, MonthState{currentStamp(month), MonthRecovery::WriteTarget::primary, false,
                                             std::nullopt, std::nullopt, m_now()})
                    .first;
    if (!document || found->second.writeTarget == MonthRecovery::WriteTarget::none)
        return false;
    if (!mergeHeldChanges(key, *document, kept))
        return true;
    // Another run's change, which the window has not shown.
    m_newsRead.insert(key);
    found->second.aheadOfFiles = true;
    m_pendingRecords.erase(key);
    indexAndSummarise(key, found->second, MonthRecordIds::of(*document));
    return true;
}

bool MonthDocumentCache::filesHoldAll(YearMonth month) const {
    const MonthState* known = state(DataFolderLayout::monthKey(month));
    return known && !known->aheadOfFiles && !known->stamp.isAbsent();
}

void MonthDocumentCache::writeBackHeldChanges(Retry retry) {
    for (const QString& key : cachedMonthKeys()) {
        const MonthState* known = state(key);
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (!known || !month || !needsWriteBack(*known))
            continue;
        if (retry == Retry::whenDue && known->unwrittenTries > 0 && !isDueForRetry(*known))
            continue;
        // Merged with the files as they are now, under the lock, so that nothing another writer put
        // there since is written over.
        if (const SharedDocument document = workingDocument(*month, true))
            writeBackIfNeeded(document, key, *month);
    }
}

void MonthDocumentCache::writeBackIfNeeded(const SharedDocument& document, const QString& key,
                                           YearMonth month) {
    const MonthState* known = state(key);
    if (!known || !needsWriteBack(*known))
        return;
    try {
        saveRecordDocument(document, month);
        qCInfo(AppLogger::storage, "month %s: written back with the changes its files lacked",
               qUtf8Printable(key));
    } catch (const std::exception& error) {
        // Tried again at the next write of the month, or once due (isDueForRetry).
        if (const auto found = m_monthStates.find(key); found != m_monthStates.end()) {
            found->second.checkedAt = m_now();
            ++found->second.unwrittenTries;
        }
        qCCritical(AppLogger::storage, "month %s: could not be written back - %s", qUtf8Printable(key),
                   error.what());
    }
}

void MonthDocumentCache::forgetFilesChangedBehindTheirStamps() {
    for (const QString& key : cachedMonthKeys()) {
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        const auto found = m_monthStates.find(key);
        // A month whose stamps changed is merged anyway; one with a recovery copy or a failing file
        // is read in full at every fresh use.
        if (!month || found == m_monthStates.end() || !found->second.isHealthy() ||
            found->second.stamp != currentStamp(*month))
            continue;
        std::optional<QByteArray> bytes;
        try {
            bytes = StorageFiles::readAllIfPresent(m_layout.recordDocumentPath(month->year, month->month));
        } catch (const std::exception&) {
        }
        const auto digest = m_heldDigests.find(key);
        if (bytes && digest != m_heldDigests.end() && !digest->second.isEmpty() &&
            MonthRecordsCache::digestOf(*bytes) == digest->second)
            continue;
        qCWarning(AppLogger::storage, "month %s: its file changed behind its stamp; merged again",
                  qUtf8Printable(key));
        // The document stays, to be merged with the files at its next use.
        m_pendingRecords.erase(key);
        m_monthStates.erase(found);
    }
}

QStringList MonthDocumentCache::takeRewrittenMonths() {
    return std::exchange(m_rewritten, {});
}

} // namespace quorva
