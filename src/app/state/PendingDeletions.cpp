/*
 * Keeps the open undos as one list and turns the end of an undo into a purge of its images. The
 * take method lifts a deletion out together with its index, and putBack uses that index to restore
 * the order; confirm goes through the same take and then purges, while expire removes all that is
 * due in one write. The list is changed and announced before a purge is started, and take and
 * takeAll by themselves purge nothing, so their caller decides what becomes of the images.
 */
#include "app/state/PendingDeletions.h"

#include <algorithm>

namespace quorva {

PendingDeletions::PendingDeletions(QObject* parent) : QObject(parent) {}

void PendingDeletions::set(const QList<PendingDeletion>& deletions) {
    m_deletions = deletions;
    emit changed();
}

bool PendingDeletions::contains(const QUuid& id) const {
    return std::any_of(m_deletions.cbegin(), m_deletions.cend(),
                       [&id](const PendingDeletion& deletion) { return deletion.id == id; });
}

std::optional<QDateTime> PendingDeletions::nextEnd() const {
    std::optional<QDateTime> next;
    // Every entry is compared because set and putBack accept any order, so the first entry need
    // not end first.
    for (const PendingDeletion& deletion : m_deletions) {
        const QDateTime ends = deletion.deletedAt.addSecs(PendingDeletion::undoWindowSeconds);
        if (!next || ends < *next)
            next = ends;
    }
    return next;
}

void PendingDeletions::add(const PendingDeletion& deletion) {
    m_deletions.append(deletion);
    emit changed();
}

std::optional<std::pair<qsizetype, PendingDeletion>> PendingDeletions::take(const QUuid& id) {
    for (qsizetype i = 0; i < m_deletions.size(); ++i) {
        if (m_deletions[i].id == id) {
            // Moved out before the signal, since a slot may change the list; i stays the place the
            // deletion had before it was taken.
            PendingDeletion taken = m_deletions.takeAt(i);
            emit changed();
            return std::pair{i, std::move(taken)};
        }
    }
    return std::nullopt;
}

void PendingDeletions::putBack(qsizetype index, const PendingDeletion& deletion) {
    // The list may have shrunk since the index was taken: index 3 with one entry left inserts at
    // 1, the end.
    m_deletions.insert(std::clamp<qsizetype>(index, 0, m_deletions.size()), deletion);
    emit changed();
}

QList<PendingDeletion> PendingDeletions::takeAll() {
    QList<PendingDeletion> taken = std::exchange(m_deletions, {});
    emit changed();
    return taken;
}

std::optional<QFuture<void>> PendingDeletions::confirm(const QUuid& id,
                                                       const std::shared_ptr<TrackingActor>& service) {
    const auto taken = take(id);
    // No future means either that the id was not listed or that its record had no images; in the
    // second case the deletion has still left the list.
    if (!taken)
        return std::nullopt;
    return purgeImages({taken->second}, service);
}

std::optional<QFuture<void>> PendingDeletions::expire(const QDateTime& now,
                                                      const std::shared_ptr<TrackingActor>& service) {
    QList<PendingDeletion> expired;
    for (const PendingDeletion& deletion : m_deletions) {
        if (deletion.isExpired(now))
            expired.append(deletion);
    }
    // Returning before set means that a check with nothing due notifies nobody.
    if (expired.isEmpty())
        return std::nullopt;
    QList<PendingDeletion> remaining = m_deletions;
    // The same moment decides both passes, so a deletion is either purged or kept, never both:
    // 59.9 s after it is kept, 60 s after it is purged.
    remaining.removeIf([&now](const PendingDeletion& deletion) { return deletion.isExpired(now); });
    set(remaining);
    return purgeImages(expired, service);
}

std::optional<QFuture<void>> PendingDeletions::purgeImages(const QList<PendingDeletion>& deletions,
                                                           const std::shared_ptr<TrackingActor>& service) {
    QList<TimeRecord> withImages;
    for (const PendingDeletion& deletion : deletions) {
        if (!deletion.record.images().isEmpty())
            withImages.append(deletion.record);
    }
    if (withImages.isEmpty())
        return std::nullopt;
    // The records are captured by value, so the job does not depend on this list, which may change
    // before it runs.
    return service->run([withImages](TimeTrackingService& tracking) {
        for (const TimeRecord& record : withImages)
            tracking.purgeImages(record);
    });
}

std::optional<PendingDeletions::Outcome> PendingDeletions::beingWritten(const QUuid& id) const {
    const auto found = m_beingWritten.constFind(id);
    if (found == m_beingWritten.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace quorva
