#pragma once

#include <QString>

#include <optional>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/storage/FileStamp.h"
#include "shared/storage/StorageFileFailure.h"
#include "shared/storage/VerifiedChangesCache.h"

namespace quorva {

// Turns the state of a month's two files, the month document and its recovery copy, into one
// working document and a place for the next write. Data that exists but cannot be read is never
// written over: while the month document is unusable, writes go to the recovery copy; when neither
// file can be used, the month takes no writes at all.
namespace MonthRecovery {

enum class WriteTarget { primary, recovery, none };

struct Resolution {
    SharedDocument document; // null when neither file is usable
    WriteTarget writeTarget = WriteTarget::primary;
    bool needsConsolidation = false;
    std::optional<StorageFileFailure> primaryFailure;
    std::optional<StorageFileFailure> recoveryFailure;
};

// Reads both files and decides. Never throws: every problem becomes a failure in the result. With
// `verified`, a file is looked up there by its stamp in `stamp` (taken before the read), and what a
// load verifies is kept there. With `primaryDigest`, the SHA-256 of the month document's bytes goes
// there when they alone made the document (no recovery copy), and an empty array otherwise. With
// `layout`, a file that is a link to another of its data files fails without being read, as one
// whose bytes do not load does, so that nothing is written through it.
Resolution resolve(const QString& primaryPath, const QString& recoveryPath, const MonthStamp& stamp = {},
                   VerifiedChangesCache* verified = nullptr, QByteArray* primaryDigest = nullptr,
                   const DataFolderLayout* layout = nullptr);

// Merges the recovery copy into the target in place; a record both files created independently
// ends up with the recovery copy's values. Throws the engine's first error.
void merge(const SharedDocument& recovery, const SharedDocument& target);

bool isMissingFile(const std::exception& error);

} // namespace MonthRecovery

} // namespace quorva
