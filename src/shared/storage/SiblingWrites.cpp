#include "shared/storage/SiblingWrites.h"

namespace quorva {

void SiblingWrites::note(const QString& path, const std::optional<FileStamp>& stamp) {
    const std::lock_guard lock(m_mutex);
    m_stamps.insert(path, stamp);
}

bool SiblingWrites::isAsLeft(const QString& path, const std::optional<FileStamp>& stamp) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_stamps.constFind(path);
    // An unexaminable file is never taken for one left here: whatever it holds is unknown.
    return found != m_stamps.cend() && *found == stamp && (!stamp || stamp->isExaminable());
}

} // namespace quorva
