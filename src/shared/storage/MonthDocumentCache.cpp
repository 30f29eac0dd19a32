#include "shared/storage/MonthDocumentCache.h"

#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"

#include <QUrl>

namespace quorva {

MonthDocumentCache::MonthDocumentCache(const DataFolderLayout& layout, RecordMonthIndex& index, Clock now,
                                       MonthSummaryCache* summaries, VerifiedChangesCache* verified)
    : m_layout(layout), m_index(index), m_now(std::move(now)), m_summaries(summaries), m_verified(verified) {}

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

bool MonthDocumentCache::isDueForRetry(const MonthState& state) const {
    return state.hasTransientFailure() && state.checkedAt.msecsTo(m_now()) >= transientRetrySeconds * 1000;
}

void MonthDocumentCache::indexAndSummarise(const QString& monthKey, const MonthState& state,
                                           automerge::Document& document) {
    // One pass over the records serves both.
    MonthRecordIds ids = MonthRecordIds::of(document);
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
    m_recordDocuments.erase(key);
    m_monthStates[key] =
        MonthState{stamp, MonthRecovery::WriteTarget::primary, false, std::nullopt, std::nullopt, m_now()};
    m_index.indexMonthFiltered(key, summary->records);
    return summary;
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
    } else if (const MonthState& state = found->second; state.stamp == stamp && !isDueForRetry(state)) {
        // Unchanged stamps mean the cached document is what the files hold (every writer of ours makes
        // the stamp change, down to the nanosecond and the inode), so a fresh read of a healthy month
        // may use it; a month with a failing file is always read again.
        const bool healthy = !state.primaryFailure && !state.recoveryFailure;
        if (cached != m_recordDocuments.end() && (!fresh || healthy))
            return cached->second;
        if (!fresh && state.writeTarget == MonthRecovery::WriteTarget::none)
            return nullptr;
    }

    if (cached == m_recordDocuments.end())
        evictOldDocumentsIfNeeded();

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
    const MonthRecovery::Resolution resolution = MonthRecovery::resolve(primaryPath, recoveryPath, stamp, m_verified);
    m_monthStates[key] = MonthState{stamp,
                                    resolution.writeTarget,
                                    resolution.needsConsolidation,
                                    resolution.primaryFailure,
                                    resolution.recoveryFailure,
                                    m_now()};
    for (const auto& failure : {resolution.primaryFailure, resolution.recoveryFailure}) {
        if (failure)
            qCCritical(AppLogger::storage, "month %s: unreadable file - %s", qUtf8Printable(key),
                       qUtf8Printable(failure->reason));
    }
    if (resolution.document) {
        m_recordDocuments[key] = resolution.document;
        indexAndSummarise(key, m_monthStates[key], *resolution.document);
        return resolution.document;
    }
    m_recordDocuments.erase(key);
    m_index.removeMonth(key);
    if (m_summaries)
        m_summaries->forget(key);
    return nullptr;
}

SharedDocument MonthDocumentCache::loadRecordDocument(YearMonth month, bool fresh) {
    SharedDocument document = workingDocument(month, fresh);
    if (!document)
        throw AutomergeStorageError::monthUnreadable(
            DataFolderLayout::monthKey(month),
            QUrl::fromLocalFile(m_layout.recordDocumentPath(month.year, month.month)),
            QUrl::fromLocalFile(m_layout.recoveryDocumentPath(month.year, month.month)));
    return document;
}

void MonthDocumentCache::saveRecordDocument(const SharedDocument& document, YearMonth month) {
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

    StorageFiles::ensureDirectoryExists(m_layout.yearPath(month.year));

    switch (state.writeTarget) {
    case MonthRecovery::WriteTarget::none:
        throw AutomergeStorageError::monthUnreadable(key, QUrl::fromLocalFile(primaryPath),
                                                     QUrl::fromLocalFile(recoveryPath));
    case MonthRecovery::WriteTarget::recovery:
        // An empty document while no recovery copy exists holds nothing worth a file.
        if (state.stamp.recovery || !document->keys(automerge::ROOT).empty()) {
            AutomergeDocument::commitNow(*document);
            const QByteArray bytes = AutomergeDocument::save(*document);
            StorageFiles::writeAtomically(recoveryPath, bytes);
            state.stamp.recovery = StorageFiles::stamp(recoveryPath);
            rememberVerified(recoveryPath, state.stamp.recovery, *document, bytes);
        }
        break;
    case MonthRecovery::WriteTarget::primary:
        AutomergeDocument::commitNow(*document);
        const QByteArray bytes = AutomergeDocument::save(*document);
        StorageFiles::writeAtomically(primaryPath, bytes);
        state.stamp.primary = StorageFiles::stamp(primaryPath);
        rememberVerified(primaryPath, state.stamp.primary, *document, bytes);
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
    // Saves run under the folder lock, so temporaries old enough are left by writers that died.
    const int stale = StorageFiles::removeStaleTemporaries(primaryPath) +
                      StorageFiles::removeStaleTemporaries(recoveryPath);
    if (stale > 0)
        qCInfo(AppLogger::storage, "month %s: %d stale temporary files removed", qUtf8Printable(key), stale);

    if (m_recordDocuments.find(key) == m_recordDocuments.end())
        evictOldDocumentsIfNeeded();
    m_recordDocuments[key] = document;
    m_monthStates[key] = state;
    indexAndSummarise(key, state, *document);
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

void MonthDocumentCache::discardRecordDocument(YearMonth month) {
    forget(DataFolderLayout::monthKey(month));
}

void MonthDocumentCache::forget(const QString& monthKey) {
    m_recordDocuments.erase(monthKey);
    m_monthStates.erase(monthKey);
    m_index.removeMonth(monthKey);
    if (m_summaries)
        m_summaries->forget(monthKey);
}

void MonthDocumentCache::releaseDocumentsExcept(const QStringList& monthKeys) {
    for (auto document = m_recordDocuments.begin(); document != m_recordDocuments.end();) {
        if (monthKeys.contains(document->first))
            ++document;
        else
            document = m_recordDocuments.erase(document);
    }
}

void MonthDocumentCache::clear() {
    m_recordDocuments.clear();
    m_monthStates.clear();
}

void MonthDocumentCache::evictOldDocumentsIfNeeded() {
    // Oldest months by key go first, whatever was used last: the recent months are the busy ones.
    while (m_recordDocuments.size() >= size_t(maxCachedDocuments))
        m_recordDocuments.erase(m_recordDocuments.begin());
}

} // namespace quorva
