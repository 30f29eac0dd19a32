#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

namespace quorva {

// Merges back the copies that a file-sync service leaves beside an automerge file changed on two
// machines ("03 (conflicted copy 2025-03-04).automerge", "tags 2.automerge", "03.recovery (1).automerge",
// "03 (conflict).automerge", and the marks Syncthing, Dropbox, OneDrive and Seafile add). Each group of
// copies is merged into its file under the folder's write lock, and the copies merged are removed; a copy
// that cannot be read or merged stays for the next repair, and a file that cannot be read is never replaced.
class ConflictResolutionService {
public:
    struct ResolutionResult {
        int filesProcessed = 0;
        int conflictsResolved = 0;
        QStringList errors;
        // The copies still in place afterwards (unreadable, or not removable), by path.
        QStringList copiesLeft;
    };

    struct ConflictGroup {
        QString primary;
        QStringList conflicts;
        bool primaryExists = false;
    };

    explicit ConflictResolutionService(const QString& storageURL);

    // Never throws: every problem becomes one text in `errors`.
    ResolutionResult resolveConflicts();
    // What a repair would do; reads nothing beyond the listing and changes nothing.
    std::vector<ConflictGroup> previewConflicts() const;

    // The name of the file a copy belongs to; a file that is no copy keeps its own name.
    QString canonicalName(const QString& fileName) const;
    bool isConflictCopy(const QString& path) const;
    // The same for a file name, without a service at hand.
    static bool isConflictCopyName(const QString& fileName);

private:
    struct MergeOutcome {
        int merged = 0;
        QStringList errors;
    };

    QStringList findAutomergeFiles(const QString& folder) const;
    std::map<QString, QStringList> groupConflictFiles(const QStringList& files) const;
    MergeOutcome mergeConflictFiles(const QStringList& copies, const QString& primary);
    static qint64 modificationDate(const QString& path);

    QString m_storageURL;
    std::array<QRegularExpression, 4> m_conflictPatterns;
    QRegularExpression m_syncToolCopy;
};

} // namespace quorva
