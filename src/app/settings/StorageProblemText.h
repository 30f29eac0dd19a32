#pragma once

#include <QLocale>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "shared/storage/UnreadableStorageFile.h"

namespace quorva {

// The texts of one row of the storage problems list.
class StorageProblemText {
public:
    // "March 2025", "March 2025, entries kept separately" or "Tags"; a file without a month key
    // goes by its file name.
    static QString title(const UnreadableStorageFile& file, const QLocale& locale = QLocale::system());
    // The path inside the data folder; only the file name when the file lies elsewhere (a folder
    // /a/Data does not contain /a/Database/x).
    static QString relativePath(const QUrl& file, const QString& storageFolder);
    // Only month files have one: whether new entries for the month are kept separately.
    static std::optional<QString> recoveryNote(const UnreadableStorageFile& file);
    static const QString transientNote;

    // What a row shows: title, relativePath, reason, transientNote, recoveryNote (empty texts when
    // absent) and path, the file's own path for "Copy Path".
    static QVariantMap row(const UnreadableStorageFile& file, const QString& storageFolder,
                           const QLocale& locale = QLocale::system());

    StorageProblemText() = delete;
};

} // namespace quorva
