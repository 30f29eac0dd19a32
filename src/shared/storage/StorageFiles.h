#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "shared/storage/FileStamp.h"

namespace quorva {

// The POSIX file work of the automerge store. Every failure is a std::system_error carrying the
// errno in the generic category; its what() reads "<action> <path>: <system text>".
namespace StorageFiles {

struct DirectoryEntry {
    QString name;
    bool isDirectory = false;
};

// Only "no such file" means absent; a permission or I/O error is a real failure and must never be
// mistaken for a missing file, or a later write would replace data that exists.
bool isMissingFile(const std::error_code& code);
bool isMissingFile(const std::exception& error);

QString join(const QString& folder, const QString& name);
QString fileName(const QString& path);

// True when any item (also a dangling symbolic link) stands at the path.
bool itemExists(const QString& path);
// True when a folder, or a symbolic link to one, stands at the path.
bool isDirectory(const QString& path);

// Creates the folder and its missing parents when nothing stands at the path, each new level with
// `mode` (less the umask) and synced into its parent, so that a power cut cannot take away a folder
// a file was then written into.
void ensureDirectoryExists(const QString& path, unsigned mode = 0777);
// The same for a folder inside `within` (or `within` itself), which must exist: only the levels
// below it are made. A data folder gone (moved away by a sync tool, on a drive unmounted) is not made
// again, empty, by a write into it that began before it went; the write fails instead.
void ensureDirectoryExistsWithin(const QString& within, const QString& path, unsigned mode = 0777);

// Absent when the file does not exist; an unexaminable stamp when its attributes cannot be read.
std::optional<FileStamp> stamp(const QString& path);

// The most a data file may hold, far above any real month or image. Anything larger is refused
// rather than read into memory.
inline constexpr qint64 maximumReadableSize = qint64(256) * 1024 * 1024;

// Refusals of files that exist but must not be read, in the "quorva.files" category.
enum class FileRefusal { notRegularFile = 1, tooLarge };
const std::error_category& refusalCategory();

// The whole content of a regular file (a symbolic link is followed). A FIFO, device, socket or
// folder is refused without blocking, as is a file above maximumReadableSize.
QByteArray readAll(const QString& path);
// The same, or nothing when the file (or a folder on its path) does not exist. Cheaper than catching
// readAll's error for a file that is usually absent, such as a month's recovery copy.
std::optional<QByteArray> readAllIfPresent(const QString& path);

// Writes beside the target and renames over it. The new file's modification time is made later than
// the one it replaces, so that a rewrite of the same size within the file system's timestamp
// granularity still changes the stamp other readers compare. The stamp the new file took its place
// with: whatever happens to the path after (a deletion, another file moved in), it is the stamp of
// this write, not of what came after it.
// A new file (none stood at the path) takes `newFileMode` less the umask; a replacement keeps the
// mode of the file it replaces.
FileStamp writeAtomically(const QString& path, const QByteArray& bytes, unsigned newFileMode = 0666);

// Makes what an earlier writer put at the path durable: the file's content, and its entry in each
// folder from it up to `upTo` (the path's own folder when empty). For a file another program
// wrote, which may not have synced it, before anything that only it holds is let go.
void syncDurably(const QString& path, const QString& upTo = {});

// writeAtomically in two steps, so that several files can be written at once and still take their
// places one by one in a chosen order: prepareWrite writes and syncs the new content beside the target
// (the slow part; several threads may prepare different paths), putInPlace renames it over the
// target. A prepared write dropped without being put in place leaves no file behind.
class PreparedWrite {
public:
    PreparedWrite(PreparedWrite&& other) noexcept;
    PreparedWrite& operator=(PreparedWrite&& other) noexcept;
    PreparedWrite(const PreparedWrite&) = delete;
    PreparedWrite& operator=(const PreparedWrite&) = delete;
    ~PreparedWrite();

    // The path as prepareWrite was given it.
    const QString& requestedPath() const { return m_requested; }

private:
    PreparedWrite(QString requested, QString path, QByteArray temporary, int fd);
    friend PreparedWrite prepareWrite(const QString& path, const QByteArray& bytes, unsigned newFileMode);
    friend FileStamp putInPlace(PreparedWrite& write);
    friend FileStamp putInPlaceOver(PreparedWrite& write, const std::optional<FileStamp>& expected);
    void discard() noexcept;

    QString m_requested;
    QString m_path; // the target, a symbolic link followed
    QByteArray m_temporary;
    int m_fd;
};
PreparedWrite prepareWrite(const QString& path, const QByteArray& bytes, unsigned newFileMode = 0666);
// Fails when the write was put in place already. The stamp, as writeAtomically gives it.
FileStamp putInPlace(PreparedWrite& write);

// What putInPlaceOver throws when the path holds another file than the one expected.
class ChangedMeanwhile : public std::runtime_error {
public:
    explicit ChangedMeanwhile(const QString& path);
};
// putInPlace, only over the file the caller last read at the path (`expected`; none: no file was
// there). A file changed or made there since stays as it is, and nothing is left behind: another
// program may be writing into it in place (a slow network copy), and a rename over it would cut
// what it writes from then on off the path, unseen by anyone.
FileStamp putInPlaceOver(PreparedWrite& write, const std::optional<FileStamp>& expected);

// The folder's entries without "." and ".."; absent when it cannot be listed.
std::optional<std::vector<DirectoryEntry>> list(const QString& path);

// Removes the temporary files writeAtomically leaves beside this path when a writer dies, once
// they are older than maxAgeSeconds so that no live writer can still own them. Call it only while
// holding the lock the writers of this path take. Returns how many were removed; failures are
// ignored, the next write tries again.
int removeStaleTemporaries(const QString& path, qint64 maxAgeSeconds = 60);

void removeFile(const QString& path);
void moveFile(const QString& from, const QString& to);

// Test seam, for the tests that play a slow disk (a network folder, a failing drive): every read
// and every write of this layer first waits this many milliseconds (0, the default: not at all).
// A program a test starts is slowed from outside instead: QUORVA_TEST_FILE_DELAY_CONTROL, read once
// at its start, names a file holding the delay in milliseconds, looked at before each read and
// write (absent or empty: no delay), so that the test can slow the running program down and let it
// go again. Nothing else sets either.
void setTestDelay(int milliseconds);

} // namespace StorageFiles

} // namespace quorva
