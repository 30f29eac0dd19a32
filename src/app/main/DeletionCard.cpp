/*
 * Works out the undo countdown by wrapping the two millisecond stamps as UTC date-times and asking
 * PendingDeletion.
 */
#include "DeletionCard.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include "app/state/PendingDeletion.h"

namespace quorva {

int DeletionCard::remainingSeconds(double deletedAtMs, double nowMs) {
    const QDateTime deletedAt = QDateTime::fromMSecsSinceEpoch(qint64(deletedAtMs), QTimeZone::utc());
    // Built only for this question: null ids, with the deletion time filling the record's times
    // too.
    const PendingDeletion deletion{QUuid(), TimeRecord(QUuid(), deletedAt, deletedAt, {}, {}, {}, {}),
                                   deletedAt};
    return int(deletion.remainingSeconds(QDateTime::fromMSecsSinceEpoch(qint64(nowMs), QTimeZone::utc())));
}

} // namespace quorva
