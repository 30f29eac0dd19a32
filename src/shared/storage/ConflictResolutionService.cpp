#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/FileStorageError.h"

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UnicodeText.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <sys/stat.h>

namespace quorva {

namespace {

const QString automergeExtension = QStringLiteral(".automerge");

bool hasAutomergeExtension(const QString& name) {
    // The extension is what follows the last period, and a name that is only an extension
    // (".automerge") has none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(name).mid(dot + 1) == QLatin1String("automerge");
}

void collectAutomergeFiles(const QString& folder, QStringList& result) {
    auto entries = StorageFiles::list(folder);
    if (!entries)
        return;
    // Sorted so that repairs behave the same on every file system.
    std::sort(entries->begin(), entries->end(),
              [](const StorageFiles::DirectoryEntry& a, const StorageFiles::DirectoryEntry& b) {
                  return a.name < b.name;
              });
    for (const auto& entry : *entries) {
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = StorageFiles::join(folder, entry.name);
        if (hasAutomergeExtension(entry.name))
            result.append(path);
        struct stat info {};
        // Symbolic links to folders are not followed: a link back up would never end.
        if (entry.isDirectory && ::lstat(path.toUtf8().constData(), &info) == 0 && S_ISDIR(info.st_mode))
            collectAutomergeFiles(path, result);
    }
}

struct LoadedCopy {
    QString path;
    SharedDocument document;
    qint64 modified = 0;
};

} // namespace

ConflictResolutionService::ConflictResolutionService(const QString& storageURL)
    : m_storageURL(storageURL),
      m_conflictPatterns{
          QRegularExpression(QStringLiteral("\\s*\\(conflicted copy[^)]*\\)"),
                             QRegularExpression::UseUnicodePropertiesOption),
          QRegularExpression(QStringLiteral("\\s*\\(\\d+\\)"),
                             QRegularExpression::UseUnicodePropertiesOption),
          QRegularExpression(QStringLiteral("\\s+\\d+$"), QRegularExpression::UseUnicodePropertiesOption),
          QRegularExpression(QStringLiteral("\\s*\\(conflict[^)]*\\)"),
                             QRegularExpression::UseUnicodePropertiesOption)},
      // The store's own names (a month, its recovery copy, the tags) followed by the mark one of
      // the sync tools common on Linux adds: Syncthing ".sync-conflict-20261213-024500-ABCDEFG",
      // Dropbox " (Jane's conflicted copy 2026-12-13)", OneDrive "-DESKTOP-AB12CD" and Seafile
      // " (SFConflict user 2026-12-13-02-45-00)". Anchored on those names, since nothing else
      // lives beside them, so that a device or user name in the mark can be anything. OneDrive's
      // machine name may hold whatever a host name does: letters, digits, "-" and ".", and what
      // Windows allows in a computer name besides ("_" above all).
      m_syncToolCopy(QStringLiteral("^(tags|[0-9]{2}(?:\\.recovery)?)"
                                    "(?:\\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Za-z0-9]+"
                                    "|\\s*\\([^()]*conflicted copy[^()]*\\)"
                                    "|-[\\w!@#$%^&'(){}~][\\w.!@#$%^&'(){}~-]*"
                                    "|\\s*\\(SFConflict [^()]*\\))$"),
                     QRegularExpression::UseUnicodePropertiesOption) {}

QString ConflictResolutionService::canonicalName(const QString& fileName) const {
    QString name = fileName;
    name.remove(automergeExtension);
    for (const QRegularExpression& pattern : m_conflictPatterns)
        name.remove(pattern);
    name = UnicodeText::trimmed(name);
    if (const QRegularExpressionMatch copy = m_syncToolCopy.match(name); copy.hasMatch())
        name = copy.captured(1);
    return name + automergeExtension;
}

bool ConflictResolutionService::isConflictCopy(const QString& path) const {
    const QString name = StorageFiles::fileName(path);
    return name != canonicalName(name);
}

bool ConflictResolutionService::isConflictCopyName(const QString& fileName) {
    static const ConflictResolutionService names{QString()};
    return fileName != names.canonicalName(fileName);
}

QStringList ConflictResolutionService::findAutomergeFiles(const QString& folder) const {
    QStringList result;
    collectAutomergeFiles(folder, result);
    return result;
}

std::map<QString, QStringList> ConflictResolutionService::groupConflictFiles(const QStringList& files) const {
    std::map<QString, QStringList> groups;
    for (const QString& file : files) {
        const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : file.left(slash);
        groups[StorageFiles::join(folder, canonicalName(StorageFiles::fileName(file)))].append(file);
    }
    return groups;
}

qint64 ConflictResolutionService::modificationDate(const QString& path) {
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return std::numeric_limits<qint64>::min();
    return qint64(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

ConflictResolutionService::ResolutionResult ConflictResolutionService::resolveConflicts() {
    ResolutionResult result;
    const QStringList files = findAutomergeFiles(m_storageURL);
    result.filesProcessed = int(files.size());
    for (const auto& [primary, members] : groupConflictFiles(files)) {
        QStringList copies;
        for (const QString& file : members) {
            if (isConflictCopy(file))
                copies.append(file);
        }
        if (copies.isEmpty())
            continue;
        try {
            const MergeOutcome outcome = StorageFileLock::withExclusiveLock(
                m_storageURL, [&] { return mergeConflictFiles(copies, primary); });
            result.conflictsResolved += outcome.merged;
            result.errors.append(outcome.errors);
        } catch (const std::exception& error) {
            result.errors.append(QStringLiteral("Merge failed: ") + describe(error));
        }
        for (const QString& copy : std::as_const(copies)) {
            if (StorageFiles::itemExists(copy))
                result.copiesLeft.append(copy);
        }
    }
    qCInfo(AppLogger::storage(), "ConflictResolution: %ld conflicts resolved",
           long(result.conflictsResolved));
    return result;
}

ConflictResolutionService::MergeOutcome
ConflictResolutionService::mergeConflictFiles(const QStringList& copies, const QString& primary) {
    MergeOutcome outcome;
    QStringList present;
    for (const QString& copy : copies) {
        if (StorageFiles::itemExists(copy))
            present.append(copy);
    }
    if (present.isEmpty())
        return outcome;

    std::vector<LoadedCopy> loaded;
    for (const QString& copy : present) {
        try {
            loaded.push_back(
                {copy, AutomergeDocument::load(StorageFiles::readAll(copy)), modificationDate(copy)});
        } catch (const std::exception& error) {
            outcome.errors.append(
                QStringLiteral("Merge failed for %1: %2").arg(StorageFiles::fileName(copy), describe(error)));
        }
    }

    SharedDocument base;
    std::vector<LoadedCopy> rest;
    int promoted = 0;
    if (!StorageFiles::itemExists(primary)) {
        std::stable_sort(loaded.begin(), loaded.end(), [](const LoadedCopy& a, const LoadedCopy& b) {
            if (a.modified != b.modified)
                return a.modified > b.modified;
            return StorageFiles::fileName(a.path) < StorageFiles::fileName(b.path);
        });
        if (loaded.empty())
            return outcome;
        // Throws when the move fails; nothing else has changed then.
        StorageFiles::moveFile(loaded.front().path, primary);
        qCInfo(AppLogger::storage(), "Promoted conflict copy %s to %s",
               qUtf8Printable(StorageFiles::fileName(loaded.front().path)),
               qUtf8Printable(StorageFiles::fileName(primary)));
        base = loaded.front().document;
        rest.assign(std::make_move_iterator(loaded.begin() + 1), std::make_move_iterator(loaded.end()));
        promoted = 1;
    } else {
        try {
            base = AutomergeDocument::load(StorageFiles::readAll(primary));
        } catch (const std::exception& error) {
            // Replacing a file we cannot read could lose everything in it: leave the whole group.
            outcome.errors = QStringList{
                QStringLiteral("%1 cannot be read (%2); it was not changed and its %3 conflict "
                               "copy file(s) were left in place.")
                    .arg(StorageFiles::fileName(primary), describe(error), QString::number(present.size()))};
            outcome.merged = 0;
            return outcome;
        }
        rest = std::move(loaded);
    }

    QStringList merged;
    for (const LoadedCopy& copy : rest) {
        try {
            base->merge(*copy.document);
            merged.append(copy.path);
        } catch (const std::exception& error) {
            outcome.errors.append(QStringLiteral("Merge failed for %1: %2")
                                      .arg(StorageFiles::fileName(copy.path), describe(error)));
        }
    }
    if (merged.isEmpty()) {
        outcome.merged = promoted;
        return outcome;
    }

    AutomergeDocument::commitNow(*base);
    // Throws when the write fails; then no copy is removed.
    StorageFiles::writeAtomically(primary, AutomergeDocument::save(*base));

    for (const QString& copy : merged) {
        try {
            StorageFiles::removeFile(copy);
            qCInfo(AppLogger::storage(), "Merged conflict: %s", qUtf8Printable(StorageFiles::fileName(copy)));
        } catch (const std::exception& error) {
            outcome.errors.append(QStringLiteral("Could not remove merged copy %1: %2")
                                      .arg(StorageFiles::fileName(copy), describe(error)));
        }
    }
    outcome.merged = int(merged.size()) + promoted;
    return outcome;
}

std::vector<ConflictResolutionService::ConflictGroup> ConflictResolutionService::previewConflicts() const {
    std::vector<ConflictGroup> groups;
    for (const auto& [canonicalPath, members] : groupConflictFiles(findAutomergeFiles(m_storageURL))) {
        ConflictGroup group;
        QString own;
        for (const QString& file : members) {
            if (isConflictCopy(file))
                group.conflicts.append(file);
            else
                own = file;
        }
        if (group.conflicts.isEmpty())
            continue;
        group.primary = own.isEmpty() ? canonicalPath : own;
        group.primaryExists = StorageFiles::itemExists(group.primary);
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace quorva
