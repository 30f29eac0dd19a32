#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

#include "shared/storage/HybridStorageService.h"
#include "shared/storage/UnreadableStorageFile.h"
#include "shared/tracking/ExecutorCalls.h"

namespace quorva {

// A data folder's storage facade, reached from the main thread: each call runs on the folder's
// serial executor and answers with a future. Errors arrive as ServiceError.
class StorageActor {
public:
    StorageActor(std::shared_ptr<HybridStorageService> storage, std::shared_ptr<SerialExecutor> executor);

    // Readable without going through the executor: it never changes.
    const QString& storagePath() const { return m_storagePath; }
    const std::shared_ptr<SerialExecutor>& executor() const { return m_executor; }
    // What the data folder held back and where it was kept, as of the last operation: answered at
    // once, even while an operation hangs on a slow disk.
    AutomergeStorageService::Published published() const { return m_storage->published(); }

    QFuture<void> checkAndMigrate(HybridStorageService::ProgressHandler progressHandler = {});
    QFuture<QList<TimeRecord>> loadAllRecords();
    QFuture<QHash<QUuid, QDateTime>> tagLastUse();
    QFuture<QList<UnreadableStorageFile>> unreadableFiles();
    QFuture<void> invalidateCache();
    QFuture<void> mergeExternalChanges();
    QFuture<bool> hasExternalChanges();
    // Whether documents in memory hold what their files lack, waiting to be written back.
    QFuture<bool> hasChangesToWriteBack();

    // For work that needs the facade itself (conflict repair, tests).
    template <typename Work> auto run(Work work) {
        return runOn(*m_executor,
                     [storage = m_storage, work = std::move(work)]() mutable { return work(*storage); });
    }
    // Work that only reads, given up when the program ends before it started (readOn).
    template <typename Work> auto read(Work work) {
        return readOn(*m_executor,
                      [storage = m_storage, work = std::move(work)]() mutable { return work(*storage); });
    }

private:
    std::shared_ptr<HybridStorageService> m_storage;
    std::shared_ptr<SerialExecutor> m_executor;
    QString m_storagePath;
};

} // namespace quorva
