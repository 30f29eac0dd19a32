#pragma once

#include <QString>

namespace quorva {

// Why one storage file cannot be used. Transient when its bytes could not be read (retried after
// 60 s); permanent when they were read but do not load, or a merge failed.
struct StorageFileFailure {
    QString reason;
    bool isTransient = false;

    friend bool operator==(const StorageFileFailure&, const StorageFileFailure&) = default;
};

} // namespace quorva
