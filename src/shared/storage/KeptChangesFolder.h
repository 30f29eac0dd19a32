#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/FileStamp.h"
#include "shared/storage/UnreadableStorageFile.h"

namespace quorva {

// Where a program keeps the documents its data folder refused (a full disk, a folder gone), the
// moment it refuses them: a folder of its own under the user's data home, one sub-folder per data
// folder (named by its resolved path, so that a folder reached through a link is the same folder),
// and in it one folder per run of a program, holding each document under its path in the data
// folder. A later store on that data folder (in this or any other program) merges them into its
// files and removes them once the files hold them, durably.
//
//     $XDG_DATA_HOME/quorva/kept-changes/<folder name>-<hash of its resolved path>/
//         data-folder                        the data folder's path
//         run-<pid>-<random>/                one run's: no other program ever writes it
//             .owner                         locked by the run while it lives
//             tags.automerge
//             records/<year>/<MM>.automerge
//
// A run writes only its own files, each the union of everything it kept of that document, replaced
// atomically as it grows; nobody else reads, merges and rewrites them, so two programs keeping at
// once, an ending cut short or a crash never take away what another kept. A run's files are removed
// by another program only once the run has ended (its lock is free) and only as they were merged.
// The documents are automerge documents: merging them late, twice or after other writers is safe.
// Files an earlier version kept straight in the data folder's sub-folder are taken in the same way.
class KeptChangesFolder {
public:
    explicit KeptChangesFolder(const QString& dataFolder);
    ~KeptChangesFolder();
    KeptChangesFolder(const KeptChangesFolder&) = delete;
    KeptChangesFolder& operator=(const KeptChangesFolder&) = delete;

    static const QString tagsPath;
    static QString monthPath(YearMonth month);
    // The month of a kept month document's path, as monthPath gives it.
    static std::optional<YearMonth> monthOf(const QString& relativePath);
    // Every program's kept changes, one folder per data folder.
    static QString root();

    // The folder for this data folder, keyed by its resolved path while it can be resolved.
    QString path() const;
    // This run's own folder in it.
    QString runPath() const { return path() + QLatin1Char('/') + m_run; }

    // Whether anything is kept for this data folder: one look at its folder.
    bool holdsFiles() const;
    // The kept documents of every run, as absolute paths with their path in the data folder.
    struct KeptFile {
        QString file;
        QString run;
        QString relative;
    };
    std::vector<KeptFile> keptFiles() const;

    // Keeps each document in this run's own files, merged into what the run kept of it before;
    // a file is written only when that grew. Throws std::exception on the first failure; what was
    // written before it stays. Returns how many files were written.
    // `held`: the documents come from those the store holds, which need not take them in again.
    int keep(const std::vector<std::pair<QString, SharedDocument>>& documents, bool held = true);
    // Whether this run keeps anything now, and how many documents.
    int documentsKept() const { return int(m_own.size()); }

    // Hands every kept document not taken in yet, or changed since, to `adopt` with its path in the
    // data folder; `adopt` says whether the documents held took it (false while its data file cannot
    // be used: it is offered again at the next call).
    using Adopt = std::function<bool(const QString& relativePath, const automerge::Document& kept)>;
    void takeIn(const Adopt& adopt);
    // Whether a kept document has not been looked at yet, or changed since: reads attributes only.
    bool hasFilesToTakeIn() const;
    // Removes the kept documents that were taken in and that the data folder now holds: `heldIn`
    // gives, for a path in the data folder, the data files holding all of it (empty when they don't
    // yet), which are synced before anything goes. Returns whether documents of an earlier run went.
    using HeldIn = std::function<QStringList(const QString& relativePath)>;
    bool removeWhatTheFilesHold(const HeldIn& heldIn);
    // Forgets what was taken in, so that the next takeIn offers everything again (the documents
    // held were dropped).
    void forgetTakenIn();

    // What the storage warnings name: kept documents that cannot be read, and changes kept for a data
    // folder that cannot be found (this one moved or renamed since, a disk not mounted), which are
    // therefore not merged.
    QList<UnreadableStorageFile> problems() const;

private:
    struct Seen {
        QString run;
        QString relative;
        std::optional<FileStamp> stamp;
        bool taken = false;
        std::optional<QString> unreadable;
    };
    QString resolvedFolder() const;
    static QString folderFor(const QString& resolved);
    void ensureOwnRun();
    void releaseOwnRun();
    std::vector<QString> runFolders() const;
    // The folders kept for other data folders (or for this one under another spelling), each with
    // the path its note names (empty without one).
    std::vector<std::pair<QString, QString>> otherFolders() const;

    QString m_dataFolder;
    // The data folder's resolved path, as last seen: kept while the folder is gone.
    mutable QString m_resolved;
    QString m_run;
    int m_ownerLock = -1;
    mutable std::vector<QString> m_aliases;
    mutable std::optional<FileStamp> m_aliasesStamp;
    mutable QString m_aliasesFor;
    // What this run kept of each document, by its path in the data folder.
    std::map<QString, SharedDocument> m_own;
    // Those of them not written since they last grew (a failed write).
    std::set<QString> m_unwritten;
    // Every kept file looked at, by its absolute path.
    std::map<QString, Seen> m_seen;
};

} // namespace quorva
