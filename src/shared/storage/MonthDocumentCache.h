#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/MonthRecordsCache.h"
#include "shared/storage/MonthState.h"
#include "shared/storage/MonthSummaryCache.h"
#include "shared/storage/RecordMonthIndex.h"
#include "shared/storage/StorageFiles.h"
#include "shared/storage/VerifiedChangesCache.h"

namespace quorva {

// Hands out one working document per month and writes it back. Up to twelve documents stay in
// memory; file stamps decide whether a cached one still matches the month's files. When the files
// changed, what they hold is merged with the cached document, never put in its place, so that files
// put back to an older state lose nothing written since. A month whose
// files cannot be used is resolved through MonthRecovery, and the outcome is kept per month so that a
// broken file is not read again at every access. Every document that enters the cache from disk or
// from a save is indexed in the record-month index, and summarised in the month summaries when given;
// the change hashes of what it reads and writes are kept in the verified-changes cache when given,
// and its records, once the store has built them, in the month records cache when given.
class MonthDocumentCache {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int maxCachedDocuments = 12;
    // A failure to read a file's bytes is tried again after this long.
    static constexpr qint64 transientRetrySeconds = 60;
    // A write of what the files lack that failed is tried again after at most this long: nothing
    // tells when a full disk has room again, and a try that finds none costs little.
    static constexpr qint64 longestUnwrittenRetrySeconds = 8;

    MonthDocumentCache(const DataFolderLayout& layout, RecordMonthIndex& index, Clock now,
                       MonthSummaryCache* summaries = nullptr, VerifiedChangesCache* verified = nullptr,
                       MonthRecordsCache* records = nullptr);

    // The month's document, or null when neither of its files is usable. A cached document is used
    // while the month's file stamps are those it was read or saved with; otherwise the files are read
    // again. With `fresh` (writers under the lock), a month with any failing file is read again even
    // when its stamps are unchanged, and a transient failure is retried at once rather than after 60 s.
    SharedDocument workingDocument(YearMonth month, bool fresh);
    // The same, throwing AutomergeStorageError::monthUnreadable instead of giving null.
    SharedDocument loadRecordDocument(YearMonth month, bool fresh);
    // Commits and writes the document to the file the month's state names, then consolidates.
    void saveRecordDocument(const SharedDocument& document, YearMonth month);

    // What writing a document needs from the document alone: its bytes once committed, their change
    // hashes and digest where this cache keeps them, and the document's record identifiers.
    struct EncodedDocument {
        QByteArray bytes;
        std::optional<automerge::VerifiedChanges> verified;
        QByteArray digest;
        MonthRecordIds ids;
        // The bytes written beside the month's file, when writeBeside did so.
        std::optional<StorageFiles::PreparedWrite> written;
    };
    // Commits and encodes the document. It reads nothing else, so the documents of several months may
    // be encoded on several threads at once, each by one thread.
    EncodedDocument encodeRecordDocument(automerge::Document& document) const;
    // Writes and syncs the encoded bytes beside the month's file, when the save will put them there
    // (not when they go to a recovery copy, or the month has one to merge): the slow part of a save,
    // which several months may do on several threads at once. Reads this cache only, so no save of
    // another month may run meanwhile.
    void writeBeside(YearMonth month, EncodedDocument& encoded) const;
    // What a save keeps of the month in memory.
    enum class Keep {
        // Its document, and its records listed one by one in the index.
        document,
        // What releaseDocumentsExcept would keep of a healthy month: its summary, by whose filter the
        // index knows it. The caller frees the document. For work through many months that looks
        // none of their records up again.
        summary,
    };
    // saveRecordDocument for a document encoded with encodeRecordDocument, nothing changed since.
    void saveRecordDocument(const SharedDocument& document, YearMonth month, EncodedDocument encoded,
                            Keep keep = Keep::document);
    // The month's summary when it still matches the month's files (of the given current stamp) and
    // nothing this cache learnt since contradicts it; null when the month must be read. A month
    // answered so counts as read with that stamp, and its records are indexed from the summary.
    const MonthSummary* summaryInPlaceOfReading(YearMonth month, const MonthStamp& stamp);
    // The month's records from the month records cache in place of reading its document: when the
    // month document alone holds the month (no recovery copy), no document of it is in memory, and the
    // records were kept for the bytes the file holds now. A month answered so counts as read with
    // that stamp, is summarised from its records, and indexed by its summary's filter.
    std::optional<QList<TimeRecord>> recordsInPlaceOfReading(YearMonth month);
    // Whether the month's document in memory came from bytes whose records are not kept yet.
    bool awaitsRecords(YearMonth month) const;
    // Keeps all the records of the month's document in memory (as awaitsRecords asks) for the bytes it
    // was read from or saved as.
    void rememberRecords(YearMonth month, const QList<TimeRecord>& records);
    // A change to the month's document could not be written for want of room: the document keeps it,
    // ahead of the files, and it is written at the month's next write, once due for a retry
    // (isDueForRetry, writeBackHeldChanges) or before the program ends.
    void keepUnwritten(YearMonth month, const SharedDocument& document);
    // How long after a failed try the next one is due.
    static qint64 retryDelayMs(bool transientFailure, int unwrittenTries);
    // A change to the month's document, begun when it held `changesBefore` changes (its
    // changeCount()), could not be written: the document in memory goes back to what it held before
    // the change. Nothing the store held is dropped, even where its files held it too (they may go
    // before the next read), and the change that failed is not kept.
    void changeNotWritten(YearMonth month, const automerge::Document& changed, std::size_t changesBefore);
    // The same by month key, for a key whose months numbers are already known to be valid.
    void forget(const QString& monthKey);
    void clear();
    // Under the folder lock, once other writers changed the folder: each month whose document is in
    // memory is merged with its files as they are now, and, with `writeBack`, written back when the
    // files lacked some of its changes; every other month is read again at its next use.
    void mergeFileChanges(bool writeBack);
    // Drops the documents of all months but these, keeping what is known of them: after work that
    // went through many months, memory holds again what it held before, and a later use of another
    // month reads its file again. The months dropped are then indexed as handOverUncachedMonths does.
    void releaseDocumentsExcept(const QStringList& monthKeys);
    // Healthy months whose document is not in memory are known from then on by their summary's
    // filter, as at start-up, instead of record by record: the index of a long history read or
    // imported is most of what such work would keep. A write that may concern one of them reads it
    // again, as it reads a month to write into it anyway.
    void handOverUncachedMonths();

    MonthStamp currentStamp(YearMonth month) const;
    const std::map<QString, MonthState>& monthStates() const { return m_monthStates; }
    const MonthState* state(const QString& monthKey) const;
    QStringList cachedMonthKeys() const;
    // Whether a failing month is due to be read again, or a month whose files lack changes held in
    // memory due to be written back.
    bool isDueForRetry(const MonthState& state) const;
    bool isAheadOfFiles(const QString& monthKey) const;
    // Whether the month's document in memory holds any entry or change at all.
    bool holdsEntries(const QString& monthKey) const;
    // Whether a document in memory holds what its month's files lack, where the month takes writes, or
    // a recovery copy waits to be folded into the month document.
    bool hasChangesToWriteBack() const;
    // Whether a read since forgetNewsRead brought entries from outside into a document held (a file
    // changed by another program or machine, taken in by a write rather than by a reload): what the
    // window shows is to be read again. Forgotten for a month once its records are handed out.
    bool hasNewsRead() const { return !m_newsRead.isEmpty(); }
    void forgetNewsRead() { m_newsRead.clear(); }
    void forgetNewsRead(YearMonth month) { m_newsRead.remove(DataFolderLayout::monthKey(month)); }
    // The documents in memory that hold what their month's files lack, or entries whose files are
    // gone or cannot take writes: what the program keeps elsewhere when it ends before writing them.
    std::vector<std::pair<YearMonth, SharedDocument>> documentsTheFilesLack() const;
    // Merges a document kept from an earlier run into the month's, read from the files as they are
    // now; it counts as held ahead of the files when it brought anything they lack, and is written at
    // the next write-back. False when the month's files can be neither read nor written.
    bool adopt(YearMonth month, const automerge::Document& kept);
    // Whether the month's files hold everything its document in memory holds, as far as this cache
    // knows: no document held ahead of them.
    bool filesHoldAll(YearMonth month) const;
    // Whether a month whose write-back failed before is tried again at once, or only once its retry
    // is due (isDueForRetry): reads wait, a change or the end of the program do not.
    enum class Retry { whenDue, now };
    // Under the folder lock: each such month is merged with its files as they are now and written.
    // Failures are logged and tried again at the month's next write, or once due (isDueForRetry).
    void writeBackHeldChanges(Retry retry);
    // The months whose files went away while their document was held, written again since; each is
    // given once.
    QStringList takeRewrittenMonths();
    // Forgets what it knew of the files of each month whose document is held and whose month document
    // does not hold the very bytes that document was read from or saved as, so that the next use
    // merges the two. The bytes are compared even where the stamp is as this cache left it: a copy
    // put in place at the same size within the file system's timestamp granularity keeps it.
    void forgetFilesChangedBehindTheirStamps();

private:
    static bool needsWriteBack(const MonthState& state);
    void writeBackIfNeeded(const SharedDocument& document, const QString& key, YearMonth month);
    void evictOldDocumentsIfNeeded();
    void storeRecordDocument(const SharedDocument& document, YearMonth month,
                             std::optional<EncodedDocument> encoded, Keep keep);
    // Keeps the change hashes of bytes just written from the document.
    void rememberVerified(const QString& path, const std::optional<FileStamp>& stamp,
                          const automerge::Document& document, const QByteArray& saved);
    void indexAndSummarise(const QString& monthKey, const MonthState& state, MonthRecordIds ids);
    // Indexes a healthy month by its summary's filter alone; false when it has no summary of its stamp.
    bool indexBySummary(const QString& monthKey, const MonthState& state);
    // Notes the bytes a healthy month's document in memory stands for, while their records are not kept.
    void notePrimaryBytes(const QString& monthKey, const MonthState& state, const QByteArray& digest,
                          qsizetype recordKeys);

    // The digest of the month document's bytes that its document in memory was read from or saved
    // as, and how many record keys it held, until its records are kept.
    struct PendingRecords {
        FileStamp stamp;
        QByteArray digest;
        qsizetype recordKeys = 0;
    };

    const DataFolderLayout& m_layout;
    RecordMonthIndex& m_index;
    Clock m_now;
    MonthSummaryCache* m_summaries;
    VerifiedChangesCache* m_verified;
    MonthRecordsCache* m_records;
    std::map<QString, PendingRecords> m_pendingRecords;
    // The SHA-256 of the month document's bytes that each held document was read from or saved as.
    std::map<QString, QByteArray> m_heldDigests;
    std::map<QString, SharedDocument> m_recordDocuments;
    std::map<QString, MonthState> m_monthStates;
    QSet<QString> m_goneWhileHeld;
    QSet<QString> m_newsRead;
    QStringList m_rewritten;
};

} // namespace quorva
