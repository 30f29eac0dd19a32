/*
 * Keeps, under one mutex, the newest two stamps noted for each path. note() shifts the last stamp
 * back and stores the new one, isAsLeft() compares a file's present stamp with both, and notes()
 * lets a reader see whether a note came in between.
 */
#include "shared/storage/SiblingWrites.h"

namespace quorva {

void SiblingWrites::note(const QString& path, const std::optional<FileStamp>& stamp) {
    const std::lock_guard lock(m_mutex);
    ++m_notes;
    const auto found = m_stamps.find(path);
    if (found == m_stamps.end()) {
        m_stamps.insert(path, {stamp, std::nullopt});
        return;
    }
    found->previous = found->last;
    found->last = stamp;
}

// The returned function holds a plain pointer to this ledger, which must outlive it.
std::function<void(const FileStamp&)> SiblingWrites::noteFor(const QString& path) {
    return [this, path](const FileStamp& stamp) { note(path, stamp); };
}

bool SiblingWrites::isAsLeft(const QString& path, const std::optional<FileStamp>& stamp) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_stamps.constFind(path);
    // An unexaminable file is never taken for one left here: whatever it holds is unknown.
    return found != m_stamps.cend() && (!stamp || stamp->isExaminable()) &&
           (found->last == stamp || found->previous == stamp);
}

quint64 SiblingWrites::notes() const {
    const std::lock_guard lock(m_mutex);
    return m_notes;
}

} // namespace quorva
