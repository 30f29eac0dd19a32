#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

#include "shared/models/TimeRecord.h"
#include "shared/storage/DataFolderLayout.h"

namespace quorva {

// The image files of records, kept in the month folder of each record's start. Image names come
// from documents that other machines wrote, so every operation accepts only a plain file name: a
// name that could reach outside the month folder ("../../tags.automerge") is refused.
class RecordImageFiles {
public:
    using TimeZoneSource = std::function<QTimeZone()>;

    RecordImageFiles(const DataFolderLayout& layout, TimeZoneSource timeZone);

    // One non-empty path component: no "/", "\", NUL, and neither "." nor "..".
    static bool isPlainFileName(const QString& name);

    YearMonth monthOf(const TimeRecord& record) const;
    QString recordDirectoryPath(const TimeRecord& record) const;
    // Absent for a name that is not a plain file name.
    std::optional<QString> imagePath(const QString& filename, const TimeRecord& record) const;

    // Replaces any file of that name atomically. Throws the platform's error, or
    // FileStorageError::imageWriteFailed for a name that is not a plain file name.
    void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) const;
    // FileStorageError::imageNotFound when there is no such file (or the name is not plain).
    QByteArray loadImage(const QString& filename, const TimeRecord& record) const;
    // A missing file, or a name that is not plain, is no error.
    void deleteImage(const QString& filename, const TimeRecord& record) const;

    // Moves the named files of one month folder into another; a file already at the target wins and
    // the source copy goes. Failures are logged, never thrown.
    void moveImageFiles(const QStringList& names, YearMonth from, YearMonth to) const;
    // Removes the named files from one month folder; failures are logged under the operation's name.
    void removeImageFiles(const QStringList& names, YearMonth month, const char* operation) const;

private:
    const DataFolderLayout& m_layout;
    TimeZoneSource m_timeZone;
};

} // namespace quorva
