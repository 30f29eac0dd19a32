#include "app/state/PendingDeletion.h"

#include <algorithm>

namespace quorva {

qint64 PendingDeletion::remainingSeconds(const QDateTime& now) const {
    // Whole elapsed seconds, cut toward zero: 59.9 s elapsed still leaves one second.
    const qint64 elapsedSeconds = deletedAt.msecsTo(now) / 1000;
    return std::max<qint64>(0, undoWindowSeconds - elapsedSeconds);
}

} // namespace quorva
