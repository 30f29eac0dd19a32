#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

#include "shared/storage/UnreadableStorageFile.h"

namespace quorva {

// The two lines of the banner above the main list that says which data files cannot be read.
struct StorageWarningSummary {
    QString title;
    QString subtitle;

    // Nothing when every file reads and the tags file is fine.
    static std::optional<StorageWarningSummary> from(const QList<UnreadableStorageFile>& warnings, bool tagsUnavailable,
                                                     const QLocale& locale = QLocale::system());
    // "2025-03" as "March 2025"; a key that does not name a month comes back unchanged.
    static QString monthName(const QString& monthKey, const QLocale& locale = QLocale::system());

    friend bool operator==(const StorageWarningSummary&, const StorageWarningSummary&) = default;
};

} // namespace quorva
