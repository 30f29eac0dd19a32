#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/FileStorageError.h"

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UnicodeText.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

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

// A month's number, 1 to 12 (also with a leading zero), that is not the start of a longer number:
// the stem of a month's files.
const QRegularExpression monthStem(QStringLiteral("^(0?[1-9]|1[0-2])(?![0-9])(\\.recovery)?"),
                                   QRegularExpression::CaseInsensitiveOption);
// The same number ending a name, after something that is no digit ("Copy of 12", "backup-03"),
// before the name's extension.
const QRegularExpression monthEnd(QStringLiteral("(?:^|[^0-9])(0?[1-9]|1[0-2])(\\.recovery)?$"),
                                  QRegularExpression::CaseInsensitiveOption);
// The names, without their extension, that the store gives its own files.
const QRegularExpression ownStem(QStringLiteral("^(?:tags|(?:0?[1-9]|1[0-2])(?:\\.recovery)?)$"));

// The month a name carries, at its start or at the end before its extension.
QRegularExpressionMatch monthInName(const QString& name) {
    if (QRegularExpressionMatch start = monthStem.match(name); start.hasMatch())
        return start;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return monthEnd.match(dot > 0 ? name.left(dot) : name);
}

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
      // the sync tools common on Linux adds: Syncthing ".sync-conflict-20261213-024500-ABCDEFG";
      // ownCloud's older "_conflict-20261214-101010" and its and Nextcloud's " (case clash from
      // 2026-12-14 101010)"; Dropbox " (Jane's conflicted copy 2026-12-13)", also in French
      // (copie en conflit de), German (in Konflikt stehende Kopie) and Spanish (copia en conflicto
      // de); " (Conflict 2026-12-14)" and pCloud's " [conflicted]" in any letter case; OneDrive
      // "-DESKTOP-AB12CD" and Seafile " (SFConflict user 2026-12-13-02-45-00)". Anchored on those
      // names, since nothing else lives beside them, so that a device or user name in the mark can
      // be anything. OneDrive's machine name may hold whatever a host name does: letters, digits,
      // "-" and ".", and what Windows and macOS allow in a computer name besides ("_", and blanks
      // as in "Jane's MacBook Pro").
      m_syncToolCopy(QStringLiteral("^(tags|[0-9]{2}(?:\\.recovery)?)"
                                    "(?:\\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Za-z0-9]+"
                                    "|_conflict-[0-9]{8}-[0-9]{6}"
                                    "|\\s*\\((?i:case clash from )[^()]*\\)"
                                    "|\\s*\\([^()]*(?i:conflicted copy|copie en conflit|"
                                    "in Konflikt stehende Kopie|copia en conflicto)[^()]*\\)"
                                    "|\\s*\\((?i:conflict)(?:\\s[^()]*)?\\)"
                                    "|\\s*\\[(?i:conflicted)(?:\\s+[0-9]+)?\\]"
                                    "|-[\\w!@#$%^&'(){}~][\\w .!@#$%^&'(){}~-]*"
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
    // Only the store's own files have copies: "Copy of 12" is no copy of a file "Copy of".
    if (!ownStem.match(name).hasMatch())
        return fileName;
    return name + automergeExtension;
}

bool ConflictResolutionService::isInItsPlace(const QString& path) const {
    const QString name = StorageFiles::fileName(path);
    if (path == StorageFiles::join(m_storageURL, name))
        return name == QLatin1String("tags") + automergeExtension;
    const QString folder = path.left(path.size() - name.size() - 1);
    const QString year = StorageFiles::fileName(folder);
    const bool yearName = !year.isEmpty() && std::all_of(year.begin(), year.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return yearName && folder == StorageFiles::join(DataFolderLayout(m_storageURL).recordsPath(), year) &&
           DataFolderLayout::monthOfFileName(name).has_value();
}

bool ConflictResolutionService::isConflictCopy(const QString& path) const {
    const QString name = StorageFiles::fileName(path);
    return name != canonicalName(name);
}

bool ConflictResolutionService::isConflictCopyName(const QString& fileName) {
    static const ConflictResolutionService names{QString()};
    return fileName != names.canonicalName(fileName);
}

bool ConflictResolutionService::isUnrecognisedCopyName(const QString& fileName, bool inYearFolder) {
    static const ConflictResolutionService names{QString()};
    if (fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(automergeExtension, Qt::CaseInsensitive))
        return false;
    // Taken as a copy of one of the store's files, or one of them itself.
    const bool recognised = fileName.endsWith(automergeExtension) && isConflictCopyName(fileName);
    const QString canonical = recognised ? names.canonicalName(fileName) : fileName;
    if (inYearFolder)
        return !recognised && monthInName(fileName).hasMatch() &&
               !DataFolderLayout::monthOfFileName(canonical);
    return fileName.startsWith(QLatin1String("tags"), Qt::CaseInsensitive) &&
           canonical != QLatin1String("tags") + automergeExtension;
}

bool ConflictResolutionService::isMonthCopyName(const QString& fileName) {
    return isSyncedMonthCopyName(fileName) || isUnrecognisedCopyName(fileName, true);
}

bool ConflictResolutionService::isSyncedMonthCopyName(const QString& fileName) {
    static const ConflictResolutionService names{QString()};
    return fileName.endsWith(automergeExtension) && isConflictCopyName(fileName) &&
           DataFolderLayout::monthOfFileName(names.canonicalName(fileName)).has_value();
}

UnreadableStorageFile ConflictResolutionService::copyWarning(UnreadableStorageFile::Kind kind,
                                                             const QString& storagePath, const QString& path,
                                                             const QString& reason, QString* stem) {
    const QString name = StorageFiles::fileName(path);
    const QString folder = path.left(path.size() - name.size() - 1);
    const QString yearName = StorageFiles::fileName(folder);
    const bool inYearFolder =
        folder == StorageFiles::join(DataFolderLayout(storagePath).recordsPath(), yearName);
    std::optional<QString> month;
    if (stem)
        *stem = QStringLiteral("tags");
    if (const QRegularExpressionMatch digits = monthInName(name); inYearFolder && digits.hasMatch()) {
        const int number = digits.captured(1).toInt();
        month = DataFolderLayout::monthKey(yearName.toInt(), number);
        if (stem)
            *stem = QString::asprintf("%02d", number) +
                    (digits.capturedLength(2) > 0 ? QStringLiteral(".recovery") : QString());
    }
    return {kind, month, QUrl::fromLocalFile(path), reason, false, false, false};
}

UnreadableStorageFile ConflictResolutionService::misplacedCopyWarning(const QString& storagePath,
                                                                      const QString& path) {
    const QString name = StorageFiles::fileName(path);
    if (isSyncedMonthCopyName(name))
        return copyWarning(UnreadableStorageFile::Kind::misplacedCopy, storagePath, path,
                           QStringLiteral("It lies outside the year folders, so which year its month belongs "
                                          "to is unknown and it was not merged. If it holds entries made "
                                          "elsewhere, move it into the folder of their year in "
                                          "\u201crecords\u201d and they are merged."));
    // Named by hand ("Copy of 12.automerge"): it needs the name of a copy as well as a year.
    const QRegularExpressionMatch digits = monthInName(name);
    const QString stem = QString::asprintf("%02d", digits.captured(1).toInt()) +
                         (digits.capturedLength(2) > 0 ? QStringLiteral(".recovery") : QString());
    return copyWarning(
        UnreadableStorageFile::Kind::misplacedCopy, storagePath, path,
        QStringLiteral("It lies outside the year folders, so which year its month belongs to "
                       "is unknown, and its name is not one that a sync service gives its "
                       "copies; it was not merged. If it holds entries made elsewhere, move it "
                       "into the folder of their year in \u201crecords\u201d as "
                       "\u201c%1 (1).automerge\u201d and they are merged.")
            .arg(stem));
}

UnreadableStorageFile ConflictResolutionService::unrecognisedCopyWarning(const QString& storagePath,
                                                                         const QString& path) {
    QString stem;
    UnreadableStorageFile warning =
        copyWarning(UnreadableStorageFile::Kind::unrecognisedCopy, storagePath, path, QString(), &stem);
    warning.reason =
        QStringLiteral("Its name is not one that a sync service gives its copies, so it was not merged. If "
                       "it holds entries made elsewhere, rename it to \u201c%1 (1).automerge\u201d and they "
                       "are merged.")
            .arg(stem);
    return warning;
}

QList<UnreadableStorageFile> ConflictResolutionService::findUnrecognisedCopies() const {
    QList<UnreadableStorageFile> result;
    QStringList inYearFolders;
    DataFolderLayout(m_storageURL).monthFilesOnDisk(&inYearFolders);
    for (const QString& path : std::as_const(inYearFolders)) {
        if (isUnrecognisedCopyName(StorageFiles::fileName(path), true))
            result.append(unrecognisedCopyWarning(m_storageURL, path));
    }
    if (const auto entries = StorageFiles::list(m_storageURL)) {
        for (const StorageFiles::DirectoryEntry& entry : *entries) {
            if (entry.isDirectory)
                continue;
            const QString path = StorageFiles::join(m_storageURL, entry.name);
            if (isUnrecognisedCopyName(entry.name, false))
                result.append(unrecognisedCopyWarning(m_storageURL, path));
            else if (isMonthCopyName(entry.name))
                result.append(misplacedCopyWarning(m_storageURL, path));
        }
    }
    for (const QString& path : misplacedCopiesInRecords(m_storageURL))
        result.append(misplacedCopyWarning(m_storageURL, path));
    std::sort(result.begin(), result.end(),
              [](const UnreadableStorageFile& a, const UnreadableStorageFile& b) {
                  return a.url.path() < b.url.path();
              });
    return result;
}

QStringList ConflictResolutionService::misplacedCopiesInRecords(const QString& storagePath) {
    QStringList copies;
    const QString records = DataFolderLayout(storagePath).recordsPath();
    if (const auto entries = StorageFiles::list(records)) {
        for (const StorageFiles::DirectoryEntry& entry : *entries) {
            if (!entry.isDirectory && isMonthCopyName(entry.name))
                copies.append(StorageFiles::join(records, entry.name));
        }
    }
    return copies;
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
    bool merging = false;
    // Named rather than bound: the lambda below captures the primary, which clang 14 refuses for a
    // structured binding.
    for (const auto& group : groupConflictFiles(files)) {
        const QString& primary = group.first;
        const QStringList& members = group.second;
        // A copy lying where the store keeps no such file (a month's beside the tags, anything in an
        // image folder) has no file of the store to go into.
        if (!isInItsPlace(primary))
            continue;
        QStringList copies;
        for (const QString& file : members) {
            if (isConflictCopy(file))
                copies.append(file);
        }
        if (copies.isEmpty())
            continue;
        merging = true;
        bool failed = false;
        try {
            const MergeOutcome outcome = StorageFileLock::withExclusiveLock(
                m_storageURL, [&] { return mergeConflictFiles(copies, primary); });
            result.conflictsResolved += outcome.merged;
            result.errors.append(outcome.errors);
            if (outcome.fileNotRead)
                result.filesNotRead.append(primary);
            for (const auto& [copy, why] : outcome.unreadable) {
                if (!StorageFiles::itemExists(copy))
                    continue;
                result.unreadableCopies.append(copyWarning(
                    UnreadableStorageFile::Kind::unreadableCopy, m_storageURL, copy,
                    QStringLiteral("It could not be read (%1), so what it holds was not merged; it was left "
                                   "as it is.")
                        .arg(why)));
            }
        } catch (const std::exception& error) {
            result.errors.append(QStringLiteral("Merge failed: ") + describe(error));
            failed = true;
        }
        // A merge the folder refused (a full disk) is tried again at the next check, not only at the
        // next start: its copies are not left as they are.
        for (const QString& copy : std::as_const(copies)) {
            if (!failed && StorageFiles::itemExists(copy))
                result.copiesLeft.append(copy);
        }
    }
    result.unrecognisedCopies = findUnrecognisedCopies();
    for (const UnreadableStorageFile& copy : std::as_const(result.unrecognisedCopies)) {
        result.copiesLeft.append(copy.url.toLocalFile());
        qCWarning(AppLogger::storage,
                  "ConflictResolution: %s looks like a copy of a data file but is not merged",
                  qUtf8Printable(copy.url.toLocalFile()));
    }
    // A storm of copies leaves the memory their documents took free but not handed back.
    if (merging)
        returnFreedMemoryInBackground();
    qCInfo(AppLogger::storage, "ConflictResolution: %ld conflicts resolved", long(result.conflictsResolved));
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

    const DataFolderLayout layout(m_storageURL);
    // Written through, a link would put this file's entries into the other one.
    if (const std::optional<QString> target = layout.otherDataFileLinkedFrom(primary)) {
        outcome.errors =
            QStringList{QStringLiteral("%1 is a link to %2, another of the data folder's files; it was "
                                       "not changed and its %3 conflict copy file(s) were left in place.")
                            .arg(StorageFiles::fileName(primary), *target, QString::number(present.size()))};
        return outcome;
    }

    // One copy at a time: a storm of copies then takes the memory of one above the file's.
    const auto load = [&](const QString& copy) -> SharedDocument {
        try {
            if (const std::optional<QString> target = layout.otherDataFileLinkedFrom(copy))
                throw std::runtime_error("it is a link to " + target->toStdString());
            return AutomergeDocument::load(StorageFiles::readAll(copy));
        } catch (const std::exception& error) {
            outcome.errors.append(
                QStringLiteral("Merge failed for %1: %2").arg(StorageFiles::fileName(copy), describe(error)));
            outcome.unreadable.emplace_back(copy, describe(error));
            return nullptr;
        }
    };

    SharedDocument base;
    QStringList rest;
    int promoted = 0;
    if (!StorageFiles::itemExists(primary)) {
        // The copy changed last takes the file's place; equal times go by name.
        std::vector<std::pair<qint64, QString>> byAge;
        for (const QString& copy : std::as_const(present))
            byAge.emplace_back(modificationDate(copy), copy);
        std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first > b.first;
            return StorageFiles::fileName(a.second) < StorageFiles::fileName(b.second);
        });
        size_t first = 0;
        for (; first < byAge.size() && !base; ++first)
            base = load(byAge[first].second);
        if (!base)
            return outcome;
        const QString& moved = byAge[first - 1].second;
        // Throws when the move fails; nothing else has changed then.
        StorageFiles::moveFile(moved, primary);
        qCInfo(AppLogger::storage, "Promoted conflict copy %s to %s",
               qUtf8Printable(StorageFiles::fileName(moved)),
               qUtf8Printable(StorageFiles::fileName(primary)));
        for (size_t i = first; i < byAge.size(); ++i)
            rest.append(byAge[i].second);
        promoted = 1;
        if (m_holdMerged)
            m_holdMerged(primary, *base);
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
            outcome.fileNotRead = true;
            return outcome;
        }
        rest = std::move(present);
    }

    QStringList merged;
    for (const QString& copy : std::as_const(rest)) {
        const SharedDocument document = load(copy);
        if (!document)
            continue;
        try {
            base->merge(*document);
            merged.append(copy);
        } catch (const std::exception& error) {
            outcome.errors.append(
                QStringLiteral("Merge failed for %1: %2").arg(StorageFiles::fileName(copy), describe(error)));
            outcome.unreadable.emplace_back(copy, describe(error));
        }
    }
    if (merged.isEmpty()) {
        outcome.merged = promoted;
        return outcome;
    }

    AutomergeDocument::commitNow(*base);
    // Throws when the write fails; then no copy is removed.
    StorageFiles::writeAtomically(primary, AutomergeDocument::save(*base));
    if (m_holdMerged)
        m_holdMerged(primary, *base);

    for (const QString& copy : merged) {
        try {
            StorageFiles::removeFile(copy);
            qCInfo(AppLogger::storage, "Merged conflict: %s", qUtf8Printable(StorageFiles::fileName(copy)));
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
        if (group.conflicts.isEmpty() || !isInItsPlace(canonicalPath))
            continue;
        group.primary = own.isEmpty() ? canonicalPath : own;
        group.primaryExists = StorageFiles::itemExists(group.primary);
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace quorva
