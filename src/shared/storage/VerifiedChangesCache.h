#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "automerge/document.h"
#include "shared/storage/FileStamp.h"

namespace quorva {

// Change hashes that earlier loads and saves verified, kept across processes outside the data
// folder: one small file per data file, found by the data file's path and valid for the stamp it was
// taken with. A short-lived command thus need not rebuild and hash every change of a month it or
// another process read or wrote before. The stamp only finds an entry: the engine uses it for a
// chunk of the very bytes it was taken from (their SHA-256), and verifies anything else in full.
// The files are a cache only: an unreadable, damaged or foreign one is ignored and replaced, and
// failing to write one costs nothing but the next load's time.
class VerifiedChangesCache {
public:
    // Without a folder nothing is remembered.
    explicit VerifiedChangesCache(std::optional<QString> folder);

    // "quorva/verified-changes" in the user's cache folder, beside the month summaries; absent
    // when there is no cache folder.
    static std::optional<QString> defaultFolder();

    // What was verified for the file when it had exactly this stamp.
    std::optional<automerge::VerifiedChanges> find(const QString& filePath, const FileStamp& stamp) const;
    // Keeps what a load or save verified for the file with this stamp, replacing what was there.
    void remember(const QString& filePath, const FileStamp& stamp,
                  const automerge::VerifiedChanges& verified);

    // The entry's file for a data file, absent without a folder.
    std::optional<QString> entryPath(const QString& filePath) const;

    // An entry's bytes, and the verified hashes back from bytes (absent when the bytes are damaged,
    // of another version, or of another file or stamp).
    static QByteArray encode(const QString& filePath, const FileStamp& stamp,
                             const automerge::VerifiedChanges& verified);
    static std::optional<automerge::VerifiedChanges> decode(const QByteArray& bytes, const QString& filePath,
                                                            const FileStamp& stamp);

private:
    std::optional<QString> m_folder;
};

} // namespace quorva
