/*
 * Reads the month document and its recovery copy separately, each ending as loaded, missing or
 * failed, then turns the pair of outcomes into one document, a write target and the failures to
 * report. When both load, the recovery copy is merged into the month document in memory; nothing
 * here writes to disk, so folding the result into the files is left to the caller through
 * needsConsolidation. Exceptions from reading, loading and merging are caught and returned as
 * failures, while the public merge lets them through.
 */
#include "shared/storage/MonthRecovery.h"
#include "shared/storage/FileStorageError.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/MonthRecordsCache.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/UuidText.h"

namespace quorva::MonthRecovery {

namespace {

// The document is set only when the outcome is loaded, and the failure carries a reason only when
// it is failed. Missing is kept apart from failed because an absent file may be created, while an
// unreadable one must not be written over.
struct FileRead {
    enum class Outcome { loaded, missing, failed };
    Outcome outcome = Outcome::missing;
    SharedDocument document;
    StorageFileFailure failure;
};

// Where a stamp and the cache are given, the hashes verified for the file with that stamp serve the
// load when its bytes are those they were taken from.
// With `digest`, the SHA-256 of the bytes that were loaded goes there.
FileRead readFile(const QString& path, const std::optional<FileStamp>& stamp = std::nullopt,
                  VerifiedChangesCache* verified = nullptr, QByteArray* digest = nullptr,
                  const DataFolderLayout* layout = nullptr) {
    if (layout) {
        if (const std::optional<QString> target = layout->otherDataFileLinkedFrom(path))
            return {
                FileRead::Outcome::failed, nullptr, {DataFolderLayout::linkedDataFileReason(*target), false}};
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = StorageFiles::readAllIfPresent(path);
    } catch (const std::exception& error) {
        if (isMissingFile(error))
            return {FileRead::Outcome::missing, nullptr, {}};
        // A read error counts as transient, since the same bytes may be readable later; bytes that
        // were read but do not load are reported below as not transient.
        return {FileRead::Outcome::failed, nullptr, {describe(error), true}};
    }
    if (!bytes)
        return {FileRead::Outcome::missing, nullptr, {}};
    if (digest)
        *digest = MonthRecordsCache::digestOf(*bytes);
    try {
        if (!verified || !stamp)
            return {FileRead::Outcome::loaded, AutomergeDocument::load(*bytes), {}};
        const std::optional<automerge::VerifiedChanges> known = verified->find(path, *stamp);
        std::optional<automerge::VerifiedChanges> established;
        SharedDocument document = AutomergeDocument::load(*bytes, known ? &*known : nullptr, &established);
        // Remembered only when the load established something other than what was looked up, so
        // loading an unchanged file again leaves the cache alone.
        if (established && established != known)
            verified->remember(path, *stamp, *established);
        return {FileRead::Outcome::loaded, std::move(document), {}};
    } catch (const std::exception& error) {
        return {FileRead::Outcome::failed, nullptr, {describe(error), false}};
    }
}

Resolution resolveBothLoaded(const SharedDocument& primary, const SharedDocument& recovery,
                             const QString& primaryPath) {
    try {
        merge(recovery, primary);
        return {primary, WriteTarget::primary, true, std::nullopt, std::nullopt};
    } catch (const std::exception& error) {
        // The document in memory may hold part of the merge: start again from the file.
        const StorageFileFailure mergeFailure{QStringLiteral("Merge failed: ") + describe(error), false};
        // This second read passes no stamp, cache or layout, so it is a plain load. If it does not
        // succeed, even because the file has gone missing meanwhile, the month takes no writes and
        // the merge failure stands for both files.
        const FileRead again = readFile(primaryPath);
        if (again.outcome == FileRead::Outcome::loaded)
            return {again.document, WriteTarget::primary, false, std::nullopt, mergeFailure};
        return {nullptr, WriteTarget::none, false, mergeFailure, mergeFailure};
    }
}

} // namespace

bool isMissingFile(const std::exception& error) {
    return StorageFiles::isMissingFile(error);
}

Resolution resolve(const QString& primaryPath, const QString& recoveryPath, const MonthStamp& stamp,
                   VerifiedChangesCache* verified, QByteArray* primaryDigest,
                   const DataFolderLayout* layout) {
    using Outcome = FileRead::Outcome;
    const FileRead recovery = readFile(recoveryPath, stamp.recovery, verified, nullptr, layout);
    QByteArray digest;
    const FileRead primary =
        readFile(primaryPath, stamp.primary, verified, primaryDigest ? &digest : nullptr, layout);
    // The digest stands for the document only if no recovery copy had a part in it. A recovery
    // copy that loaded or failed clears it, as does a month document that did not load.
    if (primaryDigest)
        *primaryDigest = primary.outcome == Outcome::loaded && recovery.outcome == Outcome::missing
                             ? digest
                             : QByteArray();
    const std::optional<StorageFileFailure> recoveryFailure =
        recovery.outcome == Outcome::failed ? std::optional(recovery.failure) : std::nullopt;

    switch (primary.outcome) {
    case Outcome::loaded:
        if (recovery.outcome == Outcome::loaded)
            return resolveBothLoaded(primary.document, recovery.document, primaryPath);
        return {primary.document, WriteTarget::primary, false, std::nullopt, recoveryFailure};
    // With no month document, a loaded recovery copy becomes the document and waits for
    // consolidation into the primary file. Otherwise the month starts empty, still writing to the
    // primary file, and a failed recovery copy is only reported.
    case Outcome::missing:
        if (recovery.outcome == Outcome::loaded)
            return {recovery.document, WriteTarget::primary, true, std::nullopt, std::nullopt};
        return {AutomergeDocument::create(), WriteTarget::primary, false, std::nullopt, recoveryFailure};
    // The unreadable month document stays untouched: writes go to the recovery copy, continuing it
    // if it loaded or starting from an empty document if it is missing. With both failed there is
    // no document at all.
    case Outcome::failed:
        if (recovery.outcome == Outcome::loaded)
            return {recovery.document, WriteTarget::recovery, false, primary.failure, std::nullopt};
        if (recovery.outcome == Outcome::missing)
            return {AutomergeDocument::create(), WriteTarget::recovery, false, primary.failure, std::nullopt};
        return {nullptr, WriteTarget::none, false, primary.failure, recovery.failure};
    }
    return {};
}

void merge(const SharedDocument& recovery, const SharedDocument& target) {
    target->merge(*recovery);
    forEachIdentifiedMap(*recovery,
                         [&](const std::string& key, const QUuid& id, const automerge::ObjId& map) {
                             // After the merge, a key with two values was set on both sides
                             // without either knowing of the other. A record that only one file
                             // created, or that both share through common history, has one value
                             // and needs nothing more than the merge above.
                             if (target->getAll(automerge::ROOT, key).size() < 2)
                                 return;
                             // Both files created this record on their own: keep the recovery copy's values,
                             // which are the ones written while the month document could not be read.
                             const TimeRecord record = AutomergeTimeRecord(recovery, map, id).asTimeRecord();
                             AutomergeTimeRecord::create(target, automerge::ROOT, record);
                         });
}

} // namespace quorva::MonthRecovery
