#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/UnreadableStorageFile.h"

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quorva {

// Merges back the copies that a file-sync service leaves beside an automerge file changed on two
// machines ("03 (conflicted copy 2025-03-04).automerge", "tags 2.automerge", "03.recovery (1).automerge",
// "03 (conflict).automerge", and the marks Syncthing, Dropbox, OneDrive, ownCloud, Nextcloud, pCloud
// and Seafile add). Each group of copies is merged into its file under the folder's write lock, one
// copy at a time, and the copies merged are removed; a copy that cannot be read or merged stays for
// the next repair, and a file that cannot be read, or that is a link to another data file, is never
// replaced. Files named like a copy of the store's own that no sync service is known to make are
// left alone and reported.
class ConflictResolutionService {
public:
    struct ResolutionResult {
        int filesProcessed = 0;
        int conflictsResolved = 0;
        QStringList errors;
        // The copies still in place afterwards (unreadable, or not removable), and the unrecognised
        // copies, by path.
        QStringList copiesLeft;
        // The files beside the tags or in a year folder that look like a copy of the tags or of a
        // month but bear a name no sync service is known to give, and the copies of a month beside
        // the tags, as storage warnings.
        QList<UnreadableStorageFile> unrecognisedCopies;
        // The copies the repair took for copies but could not read or merge, left as they are, as
        // storage warnings.
        QList<UnreadableStorageFile> unreadableCopies;
        // The data files that did not read, so that their copies were left: they wait for the file
        // to change (put right from outside, or written by the store), then are merged.
        QStringList filesNotRead;
    };

    struct ConflictGroup {
        QString primary;
        QStringList conflicts;
        bool primaryExists = false;
    };

    explicit ConflictResolutionService(const QString& storageURL);

    // Called under the folder lock with a data file that copies were just merged into (or a copy
    // moved in place of), and the document written there, before any copy is removed: the store
    // takes it in, so that whatever befalls the file next (deleted, emptied, overwritten with garbage
    // or put back by a sync tool), what the copies brought is written back from memory.
    using HoldMerged = std::function<void(const QString& file, const automerge::Document& merged)>;
    void setHoldMerged(HoldMerged holdMerged) { m_holdMerged = std::move(holdMerged); }

    // Never throws: every problem becomes one text in `errors`.
    ResolutionResult resolveConflicts();
    // What a repair would do; reads nothing beyond the listing and changes nothing.
    std::vector<ConflictGroup> previewConflicts() const;

    // The name of the file a copy belongs to; a file that is no copy keeps its own name.
    QString canonicalName(const QString& fileName) const;
    bool isConflictCopy(const QString& path) const;
    // The same for a file name, without a service at hand.
    static bool isConflictCopyName(const QString& fileName);
    // A name that looks like a copy of one of the store's files but is not taken for one: the tags'
    // stem (beside the tags) or a month's number (in a year folder) in any letter case, with
    // something added before an extension that reads "automerge" in any case. `inYearFolder` tells
    // where the file lies.
    static bool isUnrecognisedCopyName(const QString& fileName, bool inYearFolder);
    // Such a file as a storage warning, for a path in the data folder at `storagePath`.
    static UnreadableStorageFile unrecognisedCopyWarning(const QString& storagePath, const QString& path);
    // A name a copy of a month bears, given by a sync service ("12 (1).automerge") or by hand ("Copy
    // of 12.automerge"). In a year folder the first are merged and the others reported; beside the
    // tags or directly in "records" both are reported, neither merged nor moved, as the month's year
    // is told by the year folder alone.
    static bool isMonthCopyName(const QString& fileName);
    static UnreadableStorageFile misplacedCopyWarning(const QString& storagePath, const QString& path);
    // The files directly in the records folder of the data folder at `storagePath` that bear such a
    // name.
    static QStringList misplacedCopiesInRecords(const QString& storagePath);

private:
    struct MergeOutcome {
        int merged = 0;
        QStringList errors;
        // The copies that could not be read or merged, with why.
        QList<std::pair<QString, QString>> unreadable;
        // The file the copies go into did not read: nothing was merged.
        bool fileNotRead = false;
    };

    // The names a sync service gives a month's copies.
    static bool isSyncedMonthCopyName(const QString& fileName);
    QStringList findAutomergeFiles(const QString& folder) const;
    // Whether the store keeps a file of this name in this place: the tags beside them, a month's
    // files in a year folder.
    bool isInItsPlace(const QString& path) const;
    QList<UnreadableStorageFile> findUnrecognisedCopies() const;
    std::map<QString, QStringList> groupConflictFiles(const QStringList& files) const;
    MergeOutcome mergeConflictFiles(const QStringList& copies, const QString& primary);
    static qint64 modificationDate(const QString& path);
    // A storage warning about the copy at `path`, with the month its name gives when it lies in a
    // year folder; `stem` receives the name of the file it is a copy of, without its extension.
    static UnreadableStorageFile copyWarning(UnreadableStorageFile::Kind kind, const QString& storagePath,
                                             const QString& path, const QString& reason,
                                             QString* stem = nullptr);

    QString m_storageURL;
    HoldMerged m_holdMerged;
    std::array<QRegularExpression, 4> m_conflictPatterns;
    QRegularExpression m_syncToolCopy;
};

} // namespace quorva
