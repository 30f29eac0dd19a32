#pragma once

#include <QDateTime>
#include <QUuid>

#include "shared/models/TimeRecord.h"

namespace quorva {

// A soft-deleted record: gone from storage, its images still on disk, restorable for 60 s.
struct PendingDeletion {
    static constexpr qint64 undoWindowSeconds = 60;

    QUuid id;
    TimeRecord record;
    QDateTime deletedAt;

    // Whole seconds of the undo window left at `now`; never negative, above 60 when the clock was
    // set back after the deletion.
    qint64 remainingSeconds(const QDateTime& now) const;
    bool isExpired(const QDateTime& now) const { return remainingSeconds(now) <= 0; }
};

} // namespace quorva
