#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <optional>

#include "shared/storage/FileStamp.h"

namespace quorva::cache_entries {

// The pieces the storage caches outside the data folder share: one small file per data file,
// named after a hash of its path, beginning with a header of the data file's path and stamp and
// ending with a CRC-32, written under a name of its own and renamed over the entry so that
// processes writing at once leave one whole entry or the other.

// "quorva/NAME" in the user's cache folder; absent when there is no cache folder.
std::optional<QString> folderNamed(const QString& name);

// The entry's file in `folder` for a data file. The data file's own path inside the entry settles
// a collision.
QString entryPath(const QString& folder, const QString& filePath, const QString& suffix);

template <typename T> void appendInteger(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

// The magic, the format's version, the data file's path and its stamp.
QByteArray header(const char (&magic)[4], quint32 version, const QString& filePath, const FileStamp& stamp);

constexpr qsizetype checksumBytes = sizeof(quint32);
// Appends the CRC-32 of everything before it.
void seal(QByteArray& out);
// What comes before the CRC-32, when it matches; a crash while writing leaves a file whose
// checksum fails.
std::optional<QByteArrayView> unsealed(const QByteArray& bytes);

// The entry's bytes, absent when there is no such file or it cannot be read.
std::optional<QByteArray> read(const QString& path);
// Writes the entry, creating its folder; a failure is logged with `what` and costs only the next
// read's time.
void replace(const QString& folder, const QString& path, const QByteArray& bytes, const char* what);

} // namespace quorva::cache_entries
