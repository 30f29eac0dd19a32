/*
 * Finds, saves, loads, moves and deletes image files in month folders. For a single image the path
 * runs from the record's start time, through the time zone in force at that moment, to a month
 * folder and then to the file. The bulk operations are given their months directly and treat each
 * name on its own, so one refused name or failing file does not stop the rest. A name is checked
 * with isPlainFileName before it is joined to a folder, which keeps the result directly inside
 * that folder.
 */
#include "shared/storage/RecordImageFiles.h"

#include "shared/storage/FileStorageError.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"

namespace quorva {

// The layout is held by reference and must outlive this object. The time zone is held as a
// function, so a changed zone takes effect without a new object.
RecordImageFiles::RecordImageFiles(const DataFolderLayout& layout, TimeZoneSource timeZone)
    : m_layout(layout), m_timeZone(std::move(timeZone)) {}

bool RecordImageFiles::isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// A record that starts close to midnight at the end of a month can fall into another month once
// the zone changes; its images are then looked for in that other folder.
YearMonth RecordImageFiles::monthOf(const TimeRecord& record) const {
    return DataFolderLayout::monthOf(record.startTime(), m_timeZone());
}

QString RecordImageFiles::recordDirectoryPath(const TimeRecord& record) const {
    const YearMonth month = monthOf(record);
    return m_layout.imageDirectoryPath(month.year, month.month);
}

std::optional<QString> RecordImageFiles::imagePath(const QString& filename, const TimeRecord& record) const {
    if (!isPlainFileName(filename))
        return std::nullopt;
    return StorageFiles::join(recordDirectoryPath(record), filename);
}

void RecordImageFiles::saveImage(const QByteArray& data, const TimeRecord& record,
                                 const QString& filename) const {
    // Checked before any folder is made, so a refused name leaves nothing behind on disk.
    const std::optional<QString> path = imagePath(filename, record);
    if (!path) {
        qCCritical(AppLogger::storage, "saveImage: refused file name %s", qUtf8Printable(filename));
        throw FileStorageError::imageWriteFailed(std::invalid_argument(
            QStringLiteral("\"%1\" is not a plain file name").arg(filename).toStdString()));
    }
    // The month folder may still be missing and is made here, but a missing data folder is an
    // error and is not made again.
    StorageFiles::ensureDirectoryExistsWithin(m_layout.basePath(), recordDirectoryPath(record));
    StorageFiles::writeAtomically(*path, data);
}

QByteArray RecordImageFiles::loadImage(const QString& filename, const TimeRecord& record) const {
    const std::optional<QString> path = imagePath(filename, record);
    if (!path || !StorageFiles::itemExists(*path))
        throw FileStorageError::imageNotFound(filename);
    return StorageFiles::readAll(*path);
}

void RecordImageFiles::deleteImage(const QString& filename, const TimeRecord& record) const {
    const std::optional<QString> path = imagePath(filename, record);
    if (!path) {
        qCCritical(AppLogger::storage, "deleteImage: skipped file name %s", qUtf8Printable(filename));
        return;
    }
    if (StorageFiles::itemExists(*path))
        StorageFiles::removeFile(*path);
}

void RecordImageFiles::moveImageFiles(const QStringList& names, YearMonth from, YearMonth to) const {
    const QString source = m_layout.imageDirectoryPath(from.year, from.month);
    const QString target = m_layout.imageDirectoryPath(to.year, to.month);
    for (const QString& name : names) {
        if (!isPlainFileName(name)) {
            qCCritical(AppLogger::storage, "moveImageFiles: %s not moved - not a plain file name",
                       qUtf8Printable(name));
            continue;
        }
        const QString sourceFile = StorageFiles::join(source, name);
        const QString targetFile = StorageFiles::join(target, name);
        try {
            if (!StorageFiles::itemExists(sourceFile))
                continue;
            if (StorageFiles::itemExists(targetFile)) {
                StorageFiles::removeFile(sourceFile);
                continue;
            }
            // Made only when a file is really about to move, so a list with nothing to move leaves
            // no empty month folder.
            StorageFiles::ensureDirectoryExistsWithin(m_layout.basePath(), target);
            // A file that appears at the target after the check above is not replaced: moveFile
            // throws, the failure is logged and both copies stay.
            StorageFiles::moveFile(sourceFile, targetFile);
        } catch (const std::exception& error) {
            qCCritical(AppLogger::storage, "moveImageFiles: %s not moved - %s", qUtf8Printable(name),
                       error.what());
        }
    }
}

void RecordImageFiles::removeImageFiles(const QStringList& names, YearMonth month,
                                        const char* operation) const {
    const QString folder = m_layout.imageDirectoryPath(month.year, month.month);
    for (const QString& name : names) {
        if (!isPlainFileName(name)) {
            qCCritical(AppLogger::storage, "%s: image %s not removed - not a plain file name", operation,
                       qUtf8Printable(name));
            continue;
        }
        const QString file = StorageFiles::join(folder, name);
        try {
            if (StorageFiles::itemExists(file))
                StorageFiles::removeFile(file);
        } catch (const std::exception& error) {
            qCCritical(AppLogger::storage, "%s: image %s not removed - %s", operation, qUtf8Printable(name),
                       error.what());
        }
    }
}

} // namespace quorva
