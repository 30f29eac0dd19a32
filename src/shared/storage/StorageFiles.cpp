/*
 * Wraps POSIX file calls; a failure that is thrown carries the errno value and the path. A write
 * has two steps: prepareWrite fills and syncs a hidden temporary beside the target, then
 * putInPlace renames it over the target and syncs the folder, so a reader finds the old content or
 * the new, not a mixture. writeAtomically runs both in a row, while putInPlaceOver first compares
 * the target with what its caller last saw. The read functions share one size-limited loop, and
 * removeStaleTemporaries clears away temporaries that an interrupted write left.
 */
#include "shared/storage/StorageFiles.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorva::StorageFiles {

namespace {

// The error number is an argument, so errno is read before building the message can change it. The
// generic category is what lets isMissingFile compare the code with std::errc values.
[[noreturn]] void fail(int errorNumber, const char* action, const QString& path) {
    throw std::system_error(errorNumber, std::generic_category(),
                            (QString::fromUtf8(action) + QLatin1Char(' ') + path).toStdString());
}

QByteArray encoded(const QString& path) {
    return path.toUtf8();
}

// Refusals have a category of their own, so isMissingFile does not take one for a missing file,
// whatever its number.
[[noreturn]] void refuse(FileRefusal reason, const QString& path) {
    throw std::system_error(int(reason), refusalCategory(), ("Cannot read " + path).toStdString());
}

class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "quorva.files"; }
    std::string message(int code) const override {
        switch (FileRefusal(code)) {
        case FileRefusal::notRegularFile:
            return "not a regular file";
        case FileRefusal::tooLarge:
            return "larger than " + std::to_string(maximumReadableSize / (1024 * 1024)) +
                   " MiB, more than any data file holds";
        }
        return "refused";
    }
};

// The name writeAtomically gives its temporary: "." + target name + "." + hex digits + ".tmp".
bool isTemporaryOf(const QString& entry, const QString& target) {
    const QString prefix = QLatin1Char('.') + target + QLatin1Char('.');
    const QString suffix = QStringLiteral(".tmp");
    if (!entry.startsWith(prefix) || !entry.endsWith(suffix))
        return false;
    const QStringView middle =
        QStringView(entry).sliced(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (middle.isEmpty())
        return false;
    // Capital letters do not match: prepareWrite gets its digits from QString::number, which
    // writes base 16 in lower case.
    for (const QChar c : middle) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// realpath fails for a file that does not exist yet; the requested path is then used as it stands,
// so a first write can create it. The resolved string is allocated by realpath and has to be freed
// here.
QString resolvedPath(const QString& requestedPath) {
    if (char* resolved = ::realpath(requestedPath.toUtf8().constData(), nullptr)) {
        QString path = QString::fromUtf8(resolved);
        ::free(resolved);
        return path;
    }
    return requestedPath;
}

// One number makes times easy to compare and to step: 2 s and 5 ns become 2000000005. Signed 64
// bits reach past the year 2200.
qint64 nanoseconds(const struct timespec& time) {
    return qint64(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Closes the descriptor when the scope ends, keeping errno as the failing call left it.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        // A failed open may be wrapped as well: a negative descriptor is not closed.
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::atomic<int> testDelayMs{0};

// The slow disk a test plays (setTestDelay); errno is kept for the caller's error report.
void waitAsASlowDisk() {
    // The variable is read once, at the first call, but the file it names is opened anew each
    // time, so a test can change the delay while the process runs. The larger of that number and
    // the one from setTestDelay applies.
    static const QByteArray control = qgetenv("QUORVA_TEST_FILE_DELAY_CONTROL");
    int milliseconds = testDelayMs.load(std::memory_order_relaxed);
    if (!control.isEmpty()) {
        const int saved = errno;
        const int fd = ::open(control.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Zeroed, and read one byte short of its size, so that atoi finds a terminated string.
            char text[16] = {};
            if (::read(fd, text, sizeof text - 1) > 0)
                milliseconds = std::max(milliseconds, std::atoi(text));
            ::close(fd);
        }
        errno = saved;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void writeFully(int fd, const QByteArray& bytes, const QString& path) {
    waitAsASlowDisk();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write may take less than it was offered: if it takes 60 of 100 bytes, data moves on by 60
    // and the next pass offers the remaining 40. A call that a signal interrupted before it wrote
    // anything is repeated.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Cannot write", path);
        }
        data += written;
        left -= written;
    }
}

} // namespace

const std::error_category& refusalCategory() {
    // Error categories are compared by address, so there must be exactly one instance; it is built
    // at first use.
    static const RefusalCategory category;
    return category;
}

// "Not a directory" counts too: when a parent in the path is a plain file, nothing can exist below
// it.
bool isMissingFile(const std::error_code& code) {
    return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

bool isMissingFile(const std::exception& error) {
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    return systemError && isMissingFile(systemError->code());
}

QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString fileName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// lstat looks at a link itself, so a link whose target is gone still exists here. Any failure of
// the call, a folder that may not be searched included, reads as "does not exist".
bool itemExists(const QString& path) {
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// Unlike itemExists this follows links, so a link to a folder counts as a folder.
bool isDirectory(const QString& path) {
    struct stat info;
    return ::stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// A rename lives in the folder's entries: until they reach the disk, a power cut can bring back the
// old file, or leave none at all. A folder we may not open, or a file system that cannot sync one,
// leaves it to the system; a failing sync is a failed write.
void syncFolder(const QString& folder, const QString& path) {
    Descriptor directory(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0 && ::fsync(directory.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        fail(errno, "Cannot write", path);
}

// "tags" gives ".", "/tags" gives "/", and "/a/tags" gives "/a".
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

namespace {

// Makes the levels of `path` after its first `from` bytes.
void makeLevels(const QString& path, qsizetype from, unsigned mode) {
    const QByteArray full = encoded(path);
    // Create each missing level in turn; a level made meanwhile by another process is fine.
    for (qsizetype i = from + 1; i <= full.size(); ++i) {
        // A level ends before a slash or at the end of the path: "/a/b" from 0 gives "/a" and then
        // "/a/b".
        if (i != full.size() && full.at(i) != '/')
            continue;
        const QByteArray level = full.left(i);
        if (::mkdir(level.constData(), mode_t(mode)) == 0) {
            // A new folder is an entry in its parent, so the parent is what must be synced; for
            // "/a" that is the root.
            const qsizetype slash = level.lastIndexOf('/');
            syncFolder(QString::fromUtf8(slash <= 0 ? QByteArray("/") : level.left(slash)),
                       QString::fromUtf8(level));
        } else if (errno != EEXIST) {
            fail(errno, "Cannot create folder", QString::fromUtf8(level));
        }
    }
    // mkdir reports EEXIST for a plain file as well, so the finished path is checked once more to
    // be a folder, or a link to one.
    struct stat info;
    if (::stat(full.constData(), &info) != 0)
        fail(errno, "Cannot create folder", path);
    if (!S_ISDIR(info.st_mode))
        fail(ENOTDIR, "Cannot create folder", path);
}

} // namespace

void ensureDirectoryExists(const QString& path, unsigned mode) {
    if (!itemExists(path))
        makeLevels(path, 0, mode);
}

void ensureDirectoryExistsWithin(const QString& within, const QString& path, unsigned mode) {
    // Cleaning resolves "." and ".." in the text before the comparison, so "/data/../x" is
    // compared as "/x". The slash added to the base keeps "/data2" from passing as a folder within
    // "/data".
    const QString base = QDir::cleanPath(within);
    const QString target = QDir::cleanPath(path);
    if (target != base && !target.startsWith(base + QLatin1Char('/')))
        fail(EINVAL, "Cannot create folder outside its data folder", path);
    if (itemExists(target))
        return;
    // Only levels below the base are made. If the base were made too, an unmounted data folder
    // would come back as an empty one.
    if (!isDirectory(base))
        fail(ENOENT, "Cannot create folder", path);
    // makeLevels counts UTF-8 bytes, not QString characters, so the base is measured in its
    // encoded form; the two differ as soon as a name has a non-ASCII letter.
    makeLevels(target, encoded(base).size(), mode);
}

namespace {

// The inode tells a replaced file apart even when size and time agree: the temporary exists beside
// the old file before the rename, so the two cannot share one.
FileStamp stampOf(const struct stat& info) {
    FileStamp result;
    result.mtimeNanoseconds = nanoseconds(info.st_mtim);
    result.size = qint64(info.st_size);
    result.inode = quint64(info.st_ino);
    return result;
}

} // namespace

std::optional<FileStamp> stamp(const QString& path) {
    struct stat info;
    // Only a path with nothing there is absent. Other failures give a stamp that carries the errno
    // value, so a file that cannot be examined is not mistaken for a removed one.
    if (::stat(encoded(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return FileStamp::unexaminable(errno);
    }
    return stampOf(info);
}

namespace {

QByteArray readOpened(int fd, const QString& path) {
    waitAsASlowDisk();
    // The open descriptor is examined, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile.
    struct stat info;
    if (::fstat(fd, &info) != 0)
        fail(errno, "Cannot read", path);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR, "Cannot read", path);
    if (!S_ISREG(info.st_mode))
        refuse(FileRefusal::notRegularFile, path);
    if (qint64(info.st_size) > maximumReadableSize)
        refuse(FileRefusal::tooLarge, path);
    QByteArray bytes;
    // The size is only a first guess that saves reallocations; the loop below reads until the end
    // of the file, wherever that is by then.
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        // A file that grows while it is read must not outgrow the limit either.
        if (bytes.size() > maximumReadableSize)
            refuse(FileRefusal::tooLarge, path);
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Cannot read", path);
        }
        if (count == 0)
            break;
        bytes.append(buffer, qsizetype(count));
    }
    return bytes;
}

int openForReading(const QString& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    return ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

QByteArray readAll(const QString& path) {
    Descriptor fd(openForReading(path));
    if (fd.get() < 0)
        fail(errno, "Cannot read", path);
    return readOpened(fd.get(), path);
}

// Absent means that there is no file. An empty file gives an empty array, and one that may not be
// opened throws.
std::optional<QByteArray> readAllIfPresent(const QString& path) {
    Descriptor fd(openForReading(path));
    if (fd.get() < 0) {
        if (isMissingFile(std::error_code(errno, std::generic_category())))
            return std::nullopt;
        fail(errno, "Cannot read", path);
    }
    return readOpened(fd.get(), path);
}

PreparedWrite::PreparedWrite(QString requested, QString path, QByteArray temporary, int fd)
    : m_requested(std::move(requested)), m_path(std::move(path)), m_temporary(std::move(temporary)),
      m_fd(fd) {}

// The descriptor marks who owns the temporary. Setting the source's to -1 keeps its destructor
// from deleting the file that now belongs to this object.
PreparedWrite::PreparedWrite(PreparedWrite&& other) noexcept
    : m_requested(std::move(other.m_requested)), m_path(std::move(other.m_path)),
      m_temporary(std::move(other.m_temporary)), m_fd(std::exchange(other.m_fd, -1)) {}

PreparedWrite& PreparedWrite::operator=(PreparedWrite&& other) noexcept {
    if (this != &other) {
        // The write held so far is given up first, or its descriptor and temporary would be left
        // behind.
        discard();
        m_requested = std::move(other.m_requested);
        m_path = std::move(other.m_path);
        m_temporary = std::move(other.m_temporary);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

PreparedWrite::~PreparedWrite() {
    discard();
}

void PreparedWrite::discard() noexcept {
    if (m_fd < 0)
        return;
    ::close(std::exchange(m_fd, -1));
    ::unlink(m_temporary.constData());
}

PreparedWrite prepareWrite(const QString& requestedPath, const QByteArray& bytes, unsigned newFileMode) {
    // A data file that is a symbolic link (into a synced folder, say) keeps being one: the new
    // content replaces the file it points to.
    const QString path = resolvedPath(requestedPath);
    const QByteArray target = encoded(path);
    struct stat previous;
    // The old file's permissions and modification time are needed further down. If it cannot be
    // examined, the write goes on as for a new file.
    const bool replacing = ::stat(target.constData(), &previous) == 0;

    // A hidden name beside the target: same file system for the rename, and no scan or sync-conflict
    // pattern mistakes it for a data file.
    const QString folder = folderOf(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
        temporary = encoded(join(folder, QLatin1Char('.') + fileName(path) + QLatin1Char('.') + suffix +
                                             QStringLiteral(".tmp")));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(newFileMode));
        // O_EXCL refuses a name already taken, so another writer's temporary is never opened; a
        // new random name is tried instead. Attempts count from 0, so the error is thrown after 18
        // taken names. Any other error is thrown at once.
        if (fd < 0 && (errno != EEXIST || attempt > 16))
            fail(errno, "Cannot write", path);
    }
    // From here on the object owns the temporary: when a later step throws, its destructor closes
    // and deletes it.
    PreparedWrite prepared(requestedPath, path, temporary, fd);
    writeFully(fd, bytes, path);
    // The mode given to open is cut by the umask, while fchmod sets exactly the old file's bits.
    // newFileMode therefore matters only for a file that did not exist.
    if (replacing)
        ::fchmod(fd, previous.st_mode & 07777);
    // The content must reach the disk before the rename does, or a power cut could leave the final
    // name on an incomplete file.
    if (::fdatasync(fd) != 0)
        fail(errno, "Cannot write", path);
    struct stat written;
    // A coarse clock, or one set back, could give the new file a time no later than the old one's,
    // and a reader that compares times would miss the change. The time is then set one nanosecond
    // past the old: 4 s and 999999999 ns becomes 5 s and 0 ns. UTIME_OMIT leaves the access time
    // alone.
    if (replacing && ::fstat(fd, &written) == 0 &&
        nanoseconds(written.st_mtim) <= nanoseconds(previous.st_mtim)) {
        const qint64 later = nanoseconds(previous.st_mtim) + 1;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {later / 1000000000LL, later % 1000000000LL}};
        ::futimens(fd, times);
    }
    return prepared;
}

// Uses the write up: whether it succeeds or throws, the descriptor is gone afterwards, and a
// second call fails with EBADF.
FileStamp putInPlace(PreparedWrite& write) {
    if (write.m_fd < 0)
        fail(EBADF, "Cannot write", write.m_path);
    // The renamed file keeps its inode, size and modification time.
    struct stat final;
    // Taken from the descriptor before the rename. A look at the path afterwards could already
    // find another writer's file.
    if (::fstat(write.m_fd, &final) != 0) {
        // Saved first, as closing and deleting in discard() may change errno.
        const int error = errno;
        write.discard();
        fail(error, "Cannot write", write.m_path);
    }
    // close must not be called twice on one descriptor, so it is taken out of the object first.
    // The destructor then no longer cleans up, and a failure below has to delete the temporary
    // itself.
    const int fd = std::exchange(write.m_fd, -1);
    if (::close(fd) != 0 || ::rename(write.m_temporary.constData(), encoded(write.m_path).constData()) != 0) {
        const int error = errno;
        ::unlink(write.m_temporary.constData());
        fail(error, "Cannot write", write.m_path);
    }
    // If this throws, the new file is already in place: an error from here does not mean that the
    // old content is still there.
    syncFolder(folderOf(write.m_path), write.m_path);
    return stampOf(final);
}

ChangedMeanwhile::ChangedMeanwhile(const QString& path)
    : std::runtime_error((path + QStringLiteral(" changed while it was being written")).toStdString()) {}

// An absent expected stamp means that no file may be there yet. The comparison and the rename are
// separate steps, so only a lock held around the call keeps other writers out between them. On a
// mismatch the temporary is deleted and the target is left as found.
FileStamp putInPlaceOver(PreparedWrite& write, const std::optional<FileStamp>& expected) {
    if (stamp(write.m_path) != expected) {
        write.discard();
        throw ChangedMeanwhile(write.m_path);
    }
    return putInPlace(write);
}

FileStamp writeAtomically(const QString& requestedPath, const QByteArray& bytes, unsigned newFileMode) {
    PreparedWrite prepared = prepareWrite(requestedPath, bytes, newFileMode);
    return putInPlace(prepared);
}

// Absent when the folder cannot be opened, which differs from the empty list of an empty folder.
// Entries come in the order the system gives them, unsorted.
std::optional<std::vector<DirectoryEntry>> list(const QString& path) {
    const QByteArray folder = encoded(path);
    DIR* directory = ::opendir(folder.constData());
    if (!directory)
        return std::nullopt;
    std::vector<DirectoryEntry> entries;
    while (const struct dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems do not report a type, and for a link the type of its target is wanted,
        // so both are looked up. A link to a folder counts as a folder, a link to nothing does
        // not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isDirectory = ::fstatat(::dirfd(directory), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({QString::fromUtf8(name), isDirectory});
    }
    ::closedir(directory);
    return entries;
}

int removeStaleTemporaries(const QString& requestedPath, qint64 maxAgeSeconds) {
    // Temporaries lie beside the file a symbolic link points to, as writeAtomically makes them.
    const QString path = resolvedPath(requestedPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    const QString target = fileName(path);
    const auto entries = list(folder);
    if (!entries)
        return 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Younger temporaries may belong to a write still under way. With the clock at 1000 s and a
    // limit of 600 s, only those last changed at 400 s or before are removed.
    const qint64 oldest = nanoseconds(now) - maxAgeSeconds * 1000000000LL;
    int removed = 0;
    for (const DirectoryEntry& entry : *entries) {
        if (entry.isDirectory || !isTemporaryOf(entry.name, target))
            continue;
        const QByteArray candidate = encoded(join(folder, entry.name));
        struct stat info;
        // lstat does not follow links, so a link that happens to have a matching name is left
        // alone.
        if (::lstat(candidate.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            nanoseconds(info.st_mtim) > oldest)
            continue;
        // A temporary that has vanished meanwhile or cannot be deleted is just not counted;
        // cleaning up does not throw for it.
        if (::unlink(candidate.constData()) == 0)
            ++removed;
    }
    return removed;
}

void syncDurably(const QString& requestedPath, const QString& upTo) {
    const QString path = resolvedPath(requestedPath);
    {
        Descriptor fd(openForReading(path));
        if (fd.get() < 0)
            fail(errno, "Cannot sync", path);
        if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
            fail(errno, "Cannot sync", path);
    }
    // Without upTo only the file's own folder is synced.
    const QString last = upTo.isEmpty() ? folderOf(path) : resolvedPath(upTo);
    QString folder = folderOf(path);
    // Goes upwards after the file itself: for "/d/a/f" up to "/d" it syncs "/d/a" and then "/d".
    // The length test ends the walk when upTo is not a parent of the file, which would otherwise
    // go on to the root.
    for (;;) {
        syncFolder(folder, path);
        if (folder == last || folder.size() <= last.size() || folder == QStringLiteral("/"))
            return;
        folder = folderOf(folder);
    }
}

// Removes a link itself, not the file it points to. A missing file is an error here, one that
// isMissingFile recognises.
void removeFile(const QString& path) {
    if (::unlink(encoded(path).constData()) != 0)
        fail(errno, "Cannot remove", path);
}

void setTestDelay(int milliseconds) {
    testDelayMs.store(milliseconds, std::memory_order_relaxed);
}

void moveFile(const QString& from, const QString& to) {
    // Never replaces a file at the target: an image saved there meanwhile stays.
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) != 0) {
        // These two errors mean that the file system or the kernel lacks the no-replace rename. A
        // hard link followed by removing the old name does the same job, as link also refuses a
        // name that exists.
        if (errno != EINVAL && errno != ENOSYS)
            fail(errno, "Cannot move", from);
        if (::link(encoded(from).constData(), encoded(to).constData()) != 0)
            fail(errno, "Cannot move", from);
        ::unlink(encoded(from).constData());
    }
    // The new name first: a crash between the two syncs then leaves the file under both names,
    // never under none.
    syncFolder(folderOf(to), to);
    if (folderOf(from) != folderOf(to))
        syncFolder(folderOf(from), from);
}

} // namespace quorva::StorageFiles
