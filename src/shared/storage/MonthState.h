#pragma once

#include <QDateTime>

#include <optional>

#include "shared/storage/FileStamp.h"
#include "shared/storage/MonthRecovery.h"
#include "shared/storage/StorageFileFailure.h"

namespace quorva {

// The store's last decision about one month: the stamps its files had, where the next save goes,
// whether the recovery copy waits to be folded into the month document, whether the document in
// memory holds changes the files lack, and what failed.
struct MonthState {
    MonthStamp stamp;
    MonthRecovery::WriteTarget writeTarget = MonthRecovery::WriteTarget::primary;
    bool needsConsolidation = false;
    std::optional<StorageFileFailure> primaryFailure;
    std::optional<StorageFileFailure> recoveryFailure;
    QDateTime checkedAt;
    // The files were put back to an older state (a restore, a sync tool's older copy) while the
    // document in memory held newer changes: the two were merged, and the next save writes the union.
    bool aheadOfFiles = false;
    // The month's files could not be read while the document in memory held entries:
    // the document keeps them, merged with whatever the files still give, and they are written where
    // the month takes writes (the recovery copy while the month document cannot be read).
    bool entriesKept = false;
    // Writes of what the files lack that failed in a row (a full disk): each waits twice as long
    // before the next try, up to eight seconds.
    int unwrittenTries = 0;

    // Both files as they should be: the month document holds everything and nothing waits to be merged.
    bool isHealthy() const {
        return !primaryFailure && !recoveryFailure && !needsConsolidation && !aheadOfFiles &&
               writeTarget == MonthRecovery::WriteTarget::primary;
    }
    bool hasTransientFailure() const {
        return (primaryFailure && primaryFailure->isTransient) ||
               (recoveryFailure && recoveryFailure->isTransient);
    }
};

} // namespace quorva
