#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/models/Tag.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/FileStamp.h"
#include "shared/storage/StorageFileFailure.h"

namespace quorva {

// The tags document "tags.automerge" as the store last saw it: the cached document with the stamp
// of the file it belongs to, or why the file could not be used. The callers hold the write lock
// around every change.
class TagsDocumentCache {
public:
    using Clock = std::function<QDateTime()>;

    TagsDocumentCache(const DataFolderLayout& layout, Clock now);

    // The cached document while the file's stamp is unchanged, else the file read again and merged
    // with the cached document; the cached document when there is no file (a new empty one when none
    // was cached). Throws AutomergeStorageError::tagsFileUnreadable, keeping the cached document for
    // the merge once the file reads again.
    SharedDocument loadTagsDocument();
    // Commits and writes the cached document atomically; nothing without a cached document.
    void saveTagsDocument();
    // The tags of the document in its key order.
    QList<Tag> loadTagsFromDocument();
    // Makes the document hold exactly the given tags (keeping stored creation times) and saves it.
    // When that fails, the document goes back to what it was before the change (changeNotWritten),
    // unless it failed for want of room: then the change is kept, ahead of the file.
    void applyTagsToDocument(const QList<Tag>& tags);

    // Under the folder lock, once other writers changed the folder: the document in memory is merged
    // with the file as it is now and, with `writeBack`, written back when the file lacked some of
    // its changes. Failures are logged; they stay for the next read or write. A write-back that
    // failed before is tried again only once due (isDueForRetry), unless `retryNow`; a file that
    // could not be read holds none back.
    void mergeFileChanges(bool writeBack, bool retryNow = true);
    // Whether a transient failure is due to be read again, or changes the file lacks to be written.
    bool isDueForRetry() const;
    // The next load reads the file and merges it with the document held, whatever its stamp: a copy
    // put in place at the same size within the file system's timestamp granularity keeps it.
    void forgetStamp() { m_stamp.reset(); }

    // Forgets the document and its stamp, so the next load reads the file.
    void dropDocument();
    // Forgets everything, the recorded failure included.
    void clear();

    // Whether the file went away while its tags were held, and has been written again since; given once.
    bool takeRewritten();

    // The document in memory when it holds what the file lacks (the file put back, gone, or not
    // readable): what the program keeps elsewhere when it ends before writing it.
    SharedDocument documentTheFileLacks() const;
    // Merges a document kept from an earlier run into the tags, read from the file as it is now; it
    // counts as held ahead of the file when it brought anything the file lacks. Beside a file that
    // reads but is no tags document (emptied, cut short, garbage) it is held as tags held then are,
    // and written in the file's place once that has stayed so. False while the file cannot be looked
    // at (a folder, a disk error).
    bool adopt(const automerge::Document& kept);
    bool fileHoldsAll() const { return m_document && !m_aheadOfFile && m_stamp && !m_failure; }
    // Whether a read since forgetNewsRead brought tags from outside into the document held (a file
    // changed by another program or machine, taken in by a write rather than by a reload): what the
    // window shows is to be read again.
    bool hasNewsRead() const { return m_newsRead; }
    void forgetNewsRead() { m_newsRead = false; }

    // How long a tags file must stay unreadable, unchanged, before it is taken for broken and set
    // aside: a writer half-way through it (a slow network copy, a sync tool writing in place) is not
    // a broken file.
    static constexpr qint64 brokenAfterMs = 3000;
    // Whether a file set aside beside the tags changed since it was last looked at (a writer that
    // went on writing into it after it was moved, or one put there).
    bool setAsideFilesChanged() const;
    // The file does not read, while the tags are held, but has not stayed so long enough to be
    // taken for broken: the tags held are what the tags are, and nothing is reported yet.
    bool isJudgingUnreadableFile() const;
    // The program ends: there is no time left to wait for a writer, and a file set aside that reads
    // later is merged at the next start all the same.
    void judgeUnreadableFileNow() { m_judgeNow = true; }
    // The unreadable tags files set aside beside the tags, for the storage warnings.
    static QStringList unreadableFilesKept(const DataFolderLayout& layout);
    // Whether a name is one such file's: "tags.automerge.unreadable-20261215-085012" (and "-2" …).
    static bool isUnreadableFileKeptName(const QString& name);

    bool hasDocument() const { return m_document != nullptr; }
    // Whether the document in memory holds changes the file lacks (it was put back to an older state).
    bool isAheadOfFile() const { return m_document && m_aheadOfFile; }
    const std::optional<FileStamp>& stamp() const { return m_stamp; }
    const std::optional<StorageFileFailure>& failure() const { return m_failure; }
    const std::optional<QDateTime>& checkedAt() const { return m_checkedAt; }

private:
    [[noreturn]] void fail(const QString& reason, bool isTransient);
    static void putTags(const SharedDocument& document, const QList<Tag>& tags);
    // A change begun when the document held `changesBefore` changes was not written: the document
    // goes back to what it held before it.
    void changeNotWritten(const automerge::Document& changed, std::size_t changesBefore);
    // Under the folder lock, while the file cannot be read but the tags held are: its bytes go aside
    // under a name no earlier copy has, and the tags held are written in its place. Throws when
    // either fails; the file is then as it was, or gone with the tags held still to be written.
    void setUnreadableFileAside();

    const DataFolderLayout& m_layout;
    Clock m_now;
    SharedDocument m_document;
    std::optional<FileStamp> m_stamp;
    std::optional<StorageFileFailure> m_failure;
    std::optional<QDateTime> m_checkedAt;
    bool m_aheadOfFile = false;
    bool m_newsRead = false;
    bool m_goneWhileHeld = false;
    bool m_rewritten = false;
    // The file could not be read (not a passing failure) while tags were held: it goes aside at the
    // next write-back, the stamp it was read with telling that it is still the same file.
    std::optional<FileStamp> m_unreadableWhileHeld;
    // The stamp the file had when it was first found unreadable, and when: it is set aside only once
    // it has stayed so for brokenAfterMs.
    std::optional<std::pair<FileStamp, QDateTime>> m_unreadableSince;
    // Under the folder lock: the files set aside that read now are merged into the tags held, and
    // removed once the tags file holds them.
    void mergeFilesSetAside();
    // Whether the file found unreadable has stayed so, unchanged, for brokenAfterMs.
    bool stayedUnreadable() const;
    void removeFilesSetAsideTheFileHolds();
    // The files set aside, by path, with their stamp when last looked at, and whether they were
    // merged then.
    struct SetAside {
        std::optional<FileStamp> stamp;
        bool merged = false;
    };
    std::map<QString, SetAside> m_setAside;
    bool m_judgeNow = false;
    // Writes of what the file lacks that failed in a row (MonthState::unwrittenTries).
    int m_unwrittenTries = 0;
};

} // namespace quorva
