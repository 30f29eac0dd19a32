#include "shared/storage/UnreadableStorageFile.h"

#include <algorithm>

namespace quorva {

namespace {

QStringList monthsOfKinds(const QList<UnreadableStorageFile>& report, bool includeRecovery) {
    QStringList months;
    for (const UnreadableStorageFile& entry : report) {
        const bool counted = entry.kind == UnreadableStorageFile::Kind::month ||
                             (includeRecovery && entry.kind == UnreadableStorageFile::Kind::monthRecovery);
        if (counted && entry.month && !months.contains(*entry.month))
            months.append(*entry.month);
    }
    std::sort(months.begin(), months.end());
    return months;
}

} // namespace

QString UnreadableStorageFile::rawValue(Kind kind) {
    switch (kind) {
    case Kind::month:
        return QStringLiteral("month");
    case Kind::monthRecovery:
        return QStringLiteral("monthRecovery");
    case Kind::tags:
        return QStringLiteral("tags");
    case Kind::unrecognisedCopy:
        return QStringLiteral("unrecognisedCopy");
    case Kind::unreadableCopy:
        return QStringLiteral("unreadableCopy");
    case Kind::misplacedCopy:
        return QStringLiteral("misplacedCopy");
    case Kind::unreadableTagsKept:
        return QStringLiteral("unreadableTagsKept");
    case Kind::keptChanges:
        return QStringLiteral("keptChanges");
    }
    return {};
}

std::optional<UnreadableStorageFile::Kind> UnreadableStorageFile::kindFromRawValue(const QString& raw) {
    for (Kind kind :
         {Kind::month, Kind::monthRecovery, Kind::tags, Kind::unrecognisedCopy, Kind::unreadableCopy,
          Kind::misplacedCopy, Kind::unreadableTagsKept, Kind::keptChanges}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QStringList UnreadableStorageFile::monthsWithUnreadableDocument(const QList<UnreadableStorageFile>& report) {
    return monthsOfKinds(report, false);
}

QStringList UnreadableStorageFile::monthsWithHiddenRecords(const QList<UnreadableStorageFile>& report) {
    return monthsOfKinds(report, true);
}

bool UnreadableStorageFile::hideRecords(const QList<UnreadableStorageFile>& report) {
    return !monthsWithHiddenRecords(report).isEmpty();
}

} // namespace quorva
