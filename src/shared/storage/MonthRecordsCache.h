#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "shared/models/TimeRecord.h"
#include "shared/storage/FileStamp.h"

namespace quorva {

// The records a month document held, kept across processes outside the data folder: one small file
// per month document, found by the document's path and stamp, and used only for the very bytes the
// records were read from (their SHA-256, which the reader takes of the bytes it has just read). A
// long range of history thus costs reading and hashing its files, not building their documents. The
// files are a cache only: an unreadable, damaged or foreign one is ignored and replaced, and failing
// to write one costs nothing but the next read's time.
class MonthRecordsCache {
public:
    // Without a folder nothing is remembered.
    explicit MonthRecordsCache(std::optional<QString> folder);

    // "quorva/month-records" in the user's cache folder, beside the month summaries; absent when
    // there is no cache folder.
    static std::optional<QString> defaultFolder();

    // The SHA-256 of a data file's bytes, as entries are keyed.
    static QByteArray digestOf(const QByteArray& fileBytes);

    // The records kept for the file when it had exactly this stamp and these bytes (their digest).
    std::optional<QList<TimeRecord>> find(const QString& filePath, const FileStamp& stamp,
                                          const QByteArray& digest) const;
    // Keeps the records read from the file's bytes of this digest and stamp, replacing what was there.
    void remember(const QString& filePath, const FileStamp& stamp, const QByteArray& digest,
                  const QList<TimeRecord>& records);

    // The entry's file for a data file, absent without a folder.
    std::optional<QString> entryPath(const QString& filePath) const;

    // An entry's bytes, and the records back from bytes (absent when the bytes are damaged, of another
    // version, or of another file, stamp or digest).
    static QByteArray encode(const QString& filePath, const FileStamp& stamp, const QByteArray& digest,
                             const QList<TimeRecord>& records);
    static std::optional<QList<TimeRecord>> decode(const QByteArray& bytes, const QString& filePath,
                                                   const FileStamp& stamp, const QByteArray& digest);

private:
    std::optional<QString> m_folder;
};

} // namespace quorva
