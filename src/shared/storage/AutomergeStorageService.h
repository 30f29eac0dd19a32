#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/FileStorageServiceProtocol.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/storage/MonthDocumentCache.h"
#include "shared/storage/MonthRecordsCache.h"
#include "shared/storage/MonthSummaryCache.h"
#include "shared/storage/RecordImageFiles.h"
#include "shared/storage/RecordMonthIndex.h"
#include "shared/storage/TagsDocumentCache.h"
#include "shared/storage/UnreadableStorageFile.h"

namespace quorva {

// The primary store: one automerge document for all tags and one per calendar month for the records
// that start in it, in a data folder that a file-sync service may share between machines.
//
// Every write takes the folder's write lock and starts from the files as they are on disk, so
// writers on one machine never lose each other's changes; other writers are noticed by file stamps
// only. Summaries of the month documents are kept in the user's cache folder, so that finding the
// running timers or the months holding a record reads only the months changed since they were last
// summarised and those that may hold what is looked for; the records of month documents are kept
// there too, so that reading a long range builds only the documents changed since. A month document
// that cannot be read is
// never written over: writes go to its recovery copy, and the unusable files are reported by
// unreadableFiles().
//
// Operations are synchronous and must not overlap on one object; several objects (in this and in
// other processes) may work on one folder at the same time.
class AutomergeStorageService : public FileStorageServiceProtocol {
public:
    using Clock = std::function<QDateTime()>;

    // Large enough that a month's file is written a handful of times rather than once per record,
    // small enough that the lock is released and progress is seen every second or so.
    static constexpr qsizetype maxRecordsPerWrite = 2000;
    // A long import fills, encodes and writes this many months' documents at once, on the engine's
    // worker threads, before putting them in place one after the other: twice as many as there are
    // threads, so that a slow month leaves few of them idle.
    static constexpr size_t monthsWrittenTogether = 16;

    // Without a folder, "Quorva" in the user's documents folder. The clock is used only for the times
    // at which files were last examined and their 60 s retry; commit times come from the system
    // clock. Without a time zone, the system's zone at the moment of each call places records in
    // months. Construction touches nothing on disk.
    explicit AutomergeStorageService(const std::optional<QString>& storagePath = std::nullopt, Clock now = {},
                                     const std::optional<QTimeZone>& timeZone = std::nullopt);
    AutomergeStorageService(const AutomergeStorageService&) = delete;
    AutomergeStorageService& operator=(const AutomergeStorageService&) = delete;

    QUrl storageURL() const { return QUrl::fromLocalFile(m_layout.basePath()); }
    const QString& storagePath() const { return m_layout.basePath(); }
    const DataFolderLayout& layout() const { return m_layout; }

    QList<Tag> loadTags() override;
    void saveTags(const QList<Tag>& tags) override;
    void mutateTags(const TagsTransform& transform) override;

    QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) override;
    QList<TimeRecord> loadRunningRecords() override;
    QList<TimeRecord> loadAllRecords() override;
    QHash<QUuid, QDateTime> tagLastUse() override;

    void saveRecord(const TimeRecord& record) override;
    // Writes each month's records in one change and one file write (at most maxRecordsPerWrite at a
    // time), month by month in the order the months first appear; a record whose identifier comes
    // again later in the list is written before that later one. A month whose write fails stores none
    // of that write's records, nor do the months after it. Records stored nowhere yet are put into
    // several months' documents at once.
    void saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) override;
    void updateRecord(const TimeRecord& record) override;
    void deleteRecord(const TimeRecord& record) override;
    // Reads the stored record and writes its end under one hold of the folder lock, so that of many
    // writers stopping one timer at once only the first ends it.
    std::optional<TimeRecord> endRunningRecord(const TimeRecord& record, const QDateTime& end) override;

    void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) override;
    QByteArray loadImage(const QString& filename, const TimeRecord& record) override;
    void deleteImage(const QString& filename, const TimeRecord& record) override;
    // An empty URL for a name that is not a plain file name.
    QUrl imageURL(const QString& filename, const TimeRecord& record) const override;

    // The files that could not be used at their last reading: months in key order (a month document
    // before its recovery copy), the tags file, then the copies the last repair left unmerged.
    QList<UnreadableStorageFile> unreadableFiles() const;
    // Forgets every document, stamp, failure and index entry; the next operations read the files again.
    void invalidateCache();
    // After other writers changed the folder: every document held in memory is merged with its file
    // as it is now and, under the folder lock, written back when the file lacked some of its changes
    // (it was put back to an older state), so that nothing either side stored is lost; whatever else
    // was known is read again at its next use. Nothing is written, and no lock taken, when the union
    // is what the files hold.
    void mergeExternalChanges();
    // Writes every document held in memory that is ahead of its file (an older copy merged in, a file
    // that went away) under the folder lock, merged with the file as it is now. Every read does so
    // before it returns, and the program before it ends; nothing is locked when nothing is ahead.
    void writeBackHeldChanges();
    // Before the program ends: every document held is merged with its file as it is now, found
    // changed by its content rather than its stamp alone, and written back (under the folder lock)
    // when the file lacks any of its changes. Nothing is locked when no file lacks anything.
    void writeBackBeforeEnding();
    bool hasChangesToWriteBack() const;

    // What the files lack of the documents held, as a person is told before quitting: the changes
    // the folder refused (at least one for each document held ahead of its file) and why.
    struct UnwrittenChanges {
        int changes = 0;
        int documents = 0;
        QString reason;
    };
    UnwrittenChanges unwrittenChanges() const;
    // What keepUnwrittenChangesAside did.
    struct KeptAside {
        int documents = 0;
        QString folder;
        // Why they could not be kept either: then they are lost with the program.
        std::optional<QString> failure;
    };
    // Every document held that its file lacks is kept in this run's own folder (KeptChangesFolder)
    // the moment the data folder refuses it, to be merged into its data file by a later store on the
    // folder. When the program ends, after writeBackBeforeEnding: what grew since it was last kept.
    KeptAside keepUnwrittenChangesAside();
    // What the data folder held back, and where it was kept, as of the end of the last operation:
    // readable from any thread while an operation runs (a disk that hangs keeps the program from
    // asking the store itself when it ends).
    struct Published {
        UnwrittenChanges unwritten;
        KeptAside kept;
    };
    Published published() const;
    // Both as the program says them on its standard error when it ends; empty when nothing was unwritten.
    static QString endingMessage(const UnwrittenChanges& unwritten, const KeptAside& kept);
    // Whether documents kept by an earlier run have been written into the data folder since the last
    // call; given once.
    bool takeKeptChangesSaved();
    const KeptChangesFolder& keptChanges() const { return m_kept; }

    // The files that went away while their document was held and were written again since; each once.
    QList<RewrittenStorageFile> takeRewrittenFiles();
    // Whether any file differs from what this store last saw, a transient failure is due for a
    // retry, changes a file lacks are due to be written back, a month file exists that it has not
    // read, or a sync service left a copy of a data file to be merged. A month or tags file that is
    // gone while this store holds its entries always counts. Reads attributes and listings only.
    bool hasExternalChanges() const;
    // The copies of data files that a sync service left and the last repair left in place, and the
    // files it found named like copies but did not take for any, as they are now: hasExternalChanges
    // counts only other copies, or these changed or gone since. `notMerged` are the warnings about
    // the copies left (unrecognised, or unreadable); unreadableFiles reports those still there.
    // `filesNotRead` are the data files whose copies were left because the file did not read: any
    // change to one since (put right from outside, or written by this store) counts, so that its
    // copies are merged once it reads.
    void noteConflictCopiesLeft(const QStringList& copies, const QList<UnreadableStorageFile>& notMerged = {},
                                const QStringList& filesNotRead = {});

    // Takes the data file at the path (the tags or a month's document), which a repair just wrote
    // as `merged`, into the documents held, with `merged` merged in: from then on what the copies
    // brought is written back whatever befalls the file, and kept at once while the file lacks it (an
    // older copy put back). Where the file does not read by now (overwritten at once), `merged` is
    // kept as this run's kept changes, taken in once the file reads again. Failures are logged.
    void holdFile(const QString& path, const automerge::Document& merged);

    // Records lying in more than one month document on disk, with their month keys in ascending order.
    QHash<QUuid, QStringList> recordIdsInMultipleMonths();

    // What the store holds in memory, for diagnostics.
    const MonthDocumentCache& monthCache() const { return m_months; }
    const RecordMonthIndex& recordMonthIndex() const { return m_index; }
    const TagsDocumentCache& tagsCache() const { return m_tags; }
    const MonthSummaryCache& monthSummaries() const { return m_summaries; }

private:
    class RecordsSave;

    QTimeZone timeZone() const;
    YearMonth monthOf(const TimeRecord& record) const;
    // Appends the month's records, or only those starting within [from, to] when a range is given:
    // from the month records cache when it holds them for the file's bytes, otherwise from the
    // month's document (then keeping all its records there for the next reader).
    void appendRecordsOfMonth(YearMonth month, QList<TimeRecord>& records,
                              const std::optional<std::pair<QDateTime, QDateTime>>& range = std::nullopt);

    // The months with a file on disk, and those whose files went away while their document is held
    // (whether noticed yet or not): these are read from memory until they are written back.
    std::vector<YearMonth> monthsToRead() const;

    // Before every write: creates the data folder on first use, and refuses to write once a folder
    // this store has seen is gone.
    void requireDataFolder();
    // Before reads: notes that the data folder exists, and takes in what an earlier run kept.
    void noteDataFolder();

    void upsertRecord(const TimeRecord& record, bool refreshIndex);
    // After a failed write of the month's changed document, begun when it held `changesBefore`
    // changes, inside the catch: for want of room the change stays held, ahead of the files, and the
    // caller is told it is not saved yet; any other failure takes it back (changeNotWritten) and is
    // thrown on.
    [[noreturn]] void monthChangeFailed(YearMonth month, const SharedDocument& document,
                                        std::size_t changesBefore);
    // What writeBackHeldChanges does, trying again at once what failed before when `retry` says so:
    // after a change, and before the program ends.
    void writeBackHeldChanges(MonthDocumentCache::Retry retry);
    // Writes the records into the month's document and saves it once; on failure the document's
    // changes are dropped and none of the records is stored, unless it failed for want of room
    // (monthChangeFailed).
    void writeRecordsIntoMonth(std::span<const TimeRecord* const> records, YearMonth month);
    // Removes the copies a record that now lies in recordMonth left in other months.
    void removeFromOtherMonths(const TimeRecord& record, YearMonth recordMonth);
    void removeFromOtherMonth(const TimeRecord& record, const QString& otherMonthKey, YearMonth recordMonth);
    void refreshIndexLocked();
    // The months holding the record, exactly: months known only from their summary are read when
    // their filter cannot rule the record out.
    QSet<QString> monthsHolding(const QUuid& recordId);
    // For a record found in no month: refuses to go on while some month cannot be read, since the
    // record may be in it and a write elsewhere would leave two diverging copies.
    void refuseWhileAMonthIsUnreadable();
    // Merges the documents an earlier run kept aside into those held (each once, until it changes),
    // so that the next write-back writes them.
    void takeInKeptChanges();
    // Removes the kept documents whose data files now hold everything.
    void removeKeptChangesTheFilesHold();
    // The documents held that their files lack, by their path in the data folder.
    std::vector<std::pair<QString, SharedDocument>> documentsTheFilesLack() const;
    // Writes them to this run's own kept files, where they grew since they were last kept.
    void keepWhatTheFilesLack();
    // A change kept in memory for want of room, and why.
    void noteKeptForWantOfRoom(const QString& reason);
    // Whether a copy of a data file lies beside the tags document or among `yearFolderFiles` that the
    // last repair did not leave in place as it is now.
    bool hasConflictCopiesToMerge(QStringList yearFolderFiles) const;

    DataFolderLayout m_layout;
    Clock m_now;
    std::optional<QTimeZone> m_timeZone;
    RecordMonthIndex m_index;
    MonthSummaryCache m_summaries;
    VerifiedChangesCache m_verified;
    MonthRecordsCache m_records;
    MonthDocumentCache m_months;
    TagsDocumentCache m_tags;
    RecordImageFiles m_images;
    QHash<QString, std::optional<FileStamp>> m_conflictCopiesLeft;
    QHash<QString, std::optional<FileStamp>> m_filesNotReadWithCopies;
    QList<UnreadableStorageFile> m_copiesNotMerged;
    KeptChangesFolder m_kept;
    // Why the last keeping of what the folder refused failed, until one succeeds.
    std::optional<QString> m_keepFailure;
    mutable std::mutex m_publishedMutex;
    Published m_published;
    bool m_keptChangesSaved = false;
    int m_changesKeptForRoom = 0;
    QString m_unwrittenReason;
    bool m_dataFolderSeen = false;
    // The last merge of outside changes found the folder gone.
    bool m_folderGoneAtMerge = false;
};

} // namespace quorva
