#pragma once

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

#include "app/state/PendingDeletion.h"
#include "shared/tracking/TrackingActor.h"

namespace quorva {

// The deleted records whose undo is still open, in the order they were deleted. Storage keeps a
// deleted record's images on disk until its undo is over (its window ended, the deletion confirmed,
// the data folder switched); then they are purged through the service of the folder they were
// deleted from. Every write of the list notifies: deletions have no equality. Main thread only.
class PendingDeletions : public QObject {
    Q_OBJECT

public:
    // What a deletion being written ends with: nothing, or the error text.
    using Outcome = QFuture<std::optional<QString>>;

    explicit PendingDeletions(QObject* parent = nullptr);

    const QList<PendingDeletion>& list() const { return m_deletions; }
    void set(const QList<PendingDeletion>& deletions);
    bool contains(const QUuid& id) const;
    // When the first undo window ends.
    std::optional<QDateTime> nextEnd() const;

    void add(const PendingDeletion& deletion);
    // Out of the list for an undo, with the place it had, so that a failed restore puts it back there.
    std::optional<std::pair<qsizetype, PendingDeletion>> take(const QUuid& id);
    void putBack(qsizetype index, const PendingDeletion& deletion);
    // Empties the list; the deletions it held.
    QList<PendingDeletion> takeAll();

    // Each returns the started purge of the images of the undos it ends, if any of them had images.
    std::optional<QFuture<void>> confirm(const QUuid& id, const std::shared_ptr<TrackingActor>& service);
    std::optional<QFuture<void>> expire(const QDateTime& now, const std::shared_ptr<TrackingActor>& service);
    // One job on the service's executor, records in order; it holds the service only.
    static std::optional<QFuture<void>> purgeImages(const QList<PendingDeletion>& deletions,
                                                    const std::shared_ptr<TrackingActor>& service);

    // A record's deletion while it is being written, which a second request for it shares.
    std::optional<Outcome> beingWritten(const QUuid& id) const;
    void writing(const QUuid& id, const Outcome& outcome) { m_beingWritten.insert(id, outcome); }
    void written(const QUuid& id) { m_beingWritten.remove(id); }

signals:
    void changed();

private:
    QList<PendingDeletion> m_deletions;
    QHash<QUuid, Outcome> m_beingWritten;
};

} // namespace quorva
