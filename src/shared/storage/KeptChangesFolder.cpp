#include "shared/storage/KeptChangesFolder.h"

#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorva {

namespace {

const QRegularExpression& monthPathPattern() {
    static const QRegularExpression pattern(QStringLiteral("^records/([0-9]{4,6})/([0-9]{2})\\.automerge$"));
    return pattern;
}

const QString noteName = QStringLiteral("data-folder");
const QString ownerName = QStringLiteral(".owner");
// Only the owner and the user may look: the documents are the user's records.
constexpr unsigned privateFolder = 0700;
constexpr unsigned privateFile = 0600;

bool isRunName(const QString& name) {
    return name.startsWith(QStringLiteral("run-"));
}

// The run's lock, taken without waiting: -1 while its program lives (or the lock cannot be opened).
// A run whose lock file is gone has ended too: a run makes it before it keeps anything.
int lockEndedRun(const QString& run, bool& ended) {
    const int fd =
        ::open(QFile::encodeName(run + QLatin1Char('/') + ownerName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ended = errno == ENOENT;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ended = false;
        return -1;
    }
    ended = true;
    return fd;
}

std::optional<QByteArray> readNote(const QString& folder) {
    try {
        return StorageFiles::readAllIfPresent(StorageFiles::join(folder, noteName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString resolvedOrClean(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

const QString KeptChangesFolder::tagsPath = QStringLiteral("tags.automerge");

QString KeptChangesFolder::monthPath(YearMonth month) {
    return QStringLiteral("records/%1/%2.automerge")
        .arg(month.year, 4, 10, QLatin1Char('0'))
        .arg(month.month, 2, 10, QLatin1Char('0'));
}

std::optional<YearMonth> KeptChangesFolder::monthOf(const QString& relativePath) {
    const QRegularExpressionMatch match = monthPathPattern().match(relativePath);
    if (!match.hasMatch())
        return std::nullopt;
    const YearMonth month{match.captured(1).toInt(), match.captured(2).toInt()};
    if (month.month < 1 || month.month > 12)
        return std::nullopt;
    return month;
}

QString KeptChangesFolder::root() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quorva/kept-changes");
}

namespace {

QString newRunName() {
    return QStringLiteral("run-%1-%2")
        .arg(::getpid())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

KeptChangesFolder::KeptChangesFolder(const QString& dataFolder)
    : m_dataFolder(QDir::cleanPath(dataFolder)), m_run(newRunName()) {}

KeptChangesFolder::~KeptChangesFolder() {
    releaseOwnRun();
}

QString KeptChangesFolder::resolvedFolder() const {
    const QString canonical = QFileInfo(m_dataFolder).canonicalFilePath();
    if (!canonical.isEmpty())
        m_resolved = canonical;
    return m_resolved.isEmpty() ? m_dataFolder : m_resolved;
}

QString KeptChangesFolder::folderFor(const QString& resolved) {
    const QByteArray hash =
        QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The folder's own name first, for a person looking; the hash tells folders of one name apart.
    QString name = QDir(resolved).dirName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]")), QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("folder"));
    return root() + QLatin1Char('/') + name.left(64) + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString KeptChangesFolder::path() const {
    return folderFor(resolvedFolder());
}

bool KeptChangesFolder::holdsFiles() const {
    return StorageFiles::isDirectory(path());
}

std::vector<std::pair<QString, QString>> KeptChangesFolder::otherFolders() const {
    std::vector<std::pair<QString, QString>> folders;
    const QString own = path();
    for (const auto& entry :
         StorageFiles::list(root()).value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
        const QString folder = StorageFiles::join(root(), entry.name);
        if (!entry.isDirectory || folder == own)
            continue;
        const std::optional<QByteArray> note = readNote(folder);
        folders.emplace_back(folder, note ? QString::fromUtf8(note->trimmed()) : QString());
    }
    return folders;
}

std::vector<QString> KeptChangesFolder::runFolders() const {
    std::vector<QString> folders{path()};
    // The folders an earlier version named by the folder's spelling (a link, a path with "..") are
    // this folder's too: their note names it. Looked for again only when the root's entries change.
    const std::optional<FileStamp> rootStamp = StorageFiles::stamp(root());
    if (rootStamp != m_aliasesStamp || resolvedFolder() != m_aliasesFor) {
        m_aliases.clear();
        m_aliasesStamp = rootStamp;
        m_aliasesFor = resolvedFolder();
        for (const auto& [folder, noted] : otherFolders()) {
            if (!noted.isEmpty() && resolvedOrClean(noted) == m_aliasesFor)
                m_aliases.push_back(folder);
        }
    }
    folders.insert(folders.end(), m_aliases.begin(), m_aliases.end());
    std::vector<QString> runs;
    for (const QString& folder : folders) {
        const auto entries = StorageFiles::list(folder);
        if (!entries)
            continue;
        // Kept straight in the folder by an earlier version: a run that has ended.
        runs.push_back(folder);
        for (const auto& entry : *entries) {
            if (entry.isDirectory && isRunName(entry.name))
                runs.push_back(StorageFiles::join(folder, entry.name));
        }
    }
    return runs;
}

std::vector<KeptChangesFolder::KeptFile> KeptChangesFolder::keptFiles() const {
    std::vector<KeptFile> files;
    if (!StorageFiles::isDirectory(root()))
        return files;
    for (const QString& run : runFolders()) {
        const QString tags = StorageFiles::join(run, tagsPath);
        if (StorageFiles::itemExists(tags))
            files.push_back({tags, run, tagsPath});
        const QString records = StorageFiles::join(run, QStringLiteral("records"));
        for (const auto& year :
             StorageFiles::list(records).value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
            if (!year.isDirectory)
                continue;
            for (const auto& file : StorageFiles::list(StorageFiles::join(records, year.name))
                                        .value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
                const QString relative = QStringLiteral("records/%1/%2").arg(year.name, file.name);
                if (!file.isDirectory && monthOf(relative))
                    files.push_back({StorageFiles::join(run, relative), run, relative});
            }
        }
    }
    return files;
}

void KeptChangesFolder::ensureOwnRun() {
    const QString run = runPath();
    if (m_ownerLock >= 0 && StorageFiles::itemExists(run + QLatin1Char('/') + ownerName))
        return;
    if (m_ownerLock >= 0 || StorageFiles::itemExists(run)) {
        // A folder of this run's that went (emptied by this run, or by another program taking it for
        // an ended run's) is never made again under its name: a reader that saw it go would take the
        // new one for ended too.
        releaseOwnRun();
        m_run = newRunName();
    }
    StorageFiles::ensureDirectoryExists(runPath(), privateFolder);
    // Made by an earlier version, or by a umask that lets others look: closed to them now.
    ::chmod(QFile::encodeName(root()).constData(), privateFolder);
    ::chmod(QFile::encodeName(path()).constData(), privateFolder);
    const QString note = StorageFiles::join(path(), noteName);
    if (!StorageFiles::itemExists(note))
        StorageFiles::writeAtomically(note, resolvedFolder().toUtf8() + '\n', privateFile);
    const QByteArray owner = QFile::encodeName(runPath() + QLatin1Char('/') + ownerName);
    const int fd = ::open(owner.constData(), O_RDWR | O_CREAT | O_CLOEXEC, privateFile);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw std::system_error(error, std::generic_category(), "Cannot lock " + owner.toStdString());
    }
    m_ownerLock = fd;
}

void KeptChangesFolder::releaseOwnRun() {
    if (m_ownerLock >= 0)
        ::close(std::exchange(m_ownerLock, -1));
}

int KeptChangesFolder::keep(const std::vector<std::pair<QString, SharedDocument>>& documents, bool held) {
    int written = 0;
    for (const auto& [relativePath, document] : documents) {
        if (!document || document->heads().empty())
            continue;
        AutomergeDocument::commitNow(*document);
        SharedDocument& own = m_own[relativePath];
        const std::vector<automerge::ChangeHash> before =
            own ? own->heads() : std::vector<automerge::ChangeHash>{};
        if (!own)
            own = AutomergeDocument::load(AutomergeDocument::save(*document));
        else
            own->merge(*document);
        if (!before.empty() && own->heads() == before && !m_unwritten.contains(relativePath))
            continue;
        // Until it is written, it is tried again at every call, grown or not.
        m_unwritten.insert(relativePath);
        ensureOwnRun();
        const QString file = StorageFiles::join(runPath(), relativePath);
        StorageFiles::ensureDirectoryExists(QFileInfo(file).absolutePath(), privateFolder);
        const FileStamp stamp =
            StorageFiles::writeAtomically(file, AutomergeDocument::save(*own), privateFile);
        m_unwritten.erase(relativePath);
        // Made from the documents held, they hold it already; else it is offered to them.
        m_seen[file] = {runPath(), relativePath, stamp, held, std::nullopt};
        ++written;
    }
    return written;
}

void KeptChangesFolder::takeIn(const Adopt& adopt) {
    if (!StorageFiles::isDirectory(root()))
        return;
    for (const auto& [file, run, relative] : keptFiles()) {
        const std::optional<FileStamp> stamp = StorageFiles::stamp(file);
        const auto seen = m_seen.find(file);
        if (seen != m_seen.end() && seen->second.stamp == stamp &&
            (seen->second.taken || seen->second.unreadable))
            continue;
        SharedDocument document;
        try {
            document = AutomergeDocument::load(StorageFiles::readAll(file));
        } catch (const std::exception& error) {
            // Named in the storage warnings until it reads or goes; logged once per version of it.
            qCWarning(AppLogger::storage, "kept changes: %s cannot be read - %s", qUtf8Printable(file),
                      error.what());
            m_seen[file] = {run, relative, stamp, false, QString::fromUtf8(error.what())};
            continue;
        }
        const bool taken = adopt(relative, *document);
        qCInfo(AppLogger::storage, "kept changes: %s %s", qUtf8Printable(file),
               taken ? "merged into the documents held" : "waits until its file can be used");
        m_seen[file] = {run, relative, stamp, taken, std::nullopt};
    }
}

bool KeptChangesFolder::hasFilesToTakeIn() const {
    if (!StorageFiles::isDirectory(root()))
        return false;
    for (const KeptFile& kept : keptFiles()) {
        const auto seen = m_seen.find(kept.file);
        if (seen == m_seen.end() || seen->second.stamp != StorageFiles::stamp(kept.file))
            return true;
    }
    return false;
}

bool KeptChangesFolder::removeWhatTheFilesHold(const HeldIn& heldIn) {
    bool earlierRunSaved = false;
    const QString ownRun = runPath();
    for (auto seen = m_seen.begin(); seen != m_seen.end();) {
        const QString file = seen->first;
        if (!seen->second.taken) {
            ++seen;
            continue;
        }
        const QString run = seen->second.run;
        const QString relative = seen->second.relative;
        const QStringList dataFiles = heldIn(relative);
        if (dataFiles.isEmpty()) {
            ++seen;
            continue;
        }
        const bool own = run == ownRun;
        bool ended = own;
        const int lock = own ? -1 : lockEndedRun(run, ended);
        if (!ended) {
            // Its program still runs, and removes it itself once its data file holds it.
            ++seen;
            continue;
        }
        try {
            // What only the kept file held goes once the data files are on the disk for good.
            for (const QString& dataFile : dataFiles)
                StorageFiles::syncDurably(dataFile, resolvedFolder());
            // Only the very copy merged: one written since (its run kept more before it ended) is
            // merged first, at the next takeIn.
            if (StorageFiles::stamp(file) == seen->second.stamp) {
                StorageFiles::removeFile(file);
                if (own)
                    m_own.erase(relative);
                else
                    earlierRunSaved = true;
                qCInfo(AppLogger::storage, "kept changes: %s saved in the data folder", qUtf8Printable(file));
            }
        } catch (const std::exception& error) {
            qCWarning(AppLogger::storage, "kept changes: %s stays - %s", qUtf8Printable(file), error.what());
        }
        // A run that holds nothing more goes whole, its lock last.
        if (!own && StorageFiles::isDirectory(run)) {
            QDir records(run + QStringLiteral("/records"));
            for (const QString& year : records.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                records.rmdir(year);
            QDir(run).rmdir(QStringLiteral("records"));
            const QDir folder(run);
            if (isRunName(folder.dirName()) &&
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                    QStringList{ownerName}) {
                ::unlink(QFile::encodeName(run + QLatin1Char('/') + ownerName).constData());
                QDir(run).removeRecursively();
            }
        }
        if (lock >= 0)
            ::close(lock);
        seen = m_seen.erase(seen);
    }
    // This run's folder goes once it keeps nothing: its lock with it.
    if (m_own.empty() && m_unwritten.empty() && m_ownerLock >= 0) {
        releaseOwnRun();
        QDir(ownRun).removeRecursively();
    }
    // A data folder's folder with nothing kept in it any more goes too.
    const QString folder = path();
    const QDir kept(folder);
    if (kept.exists() &&
        kept.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) == QStringList{noteName}) {
        kept.rmdir(QStringLiteral("records"));
        QFile::remove(StorageFiles::join(folder, noteName));
        QDir().rmdir(folder);
    }
    return earlierRunSaved;
}

void KeptChangesFolder::forgetTakenIn() {
    m_seen.clear();
}

QList<UnreadableStorageFile> KeptChangesFolder::problems() const {
    QList<UnreadableStorageFile> problems;
    for (const auto& [file, seen] : m_seen) {
        if (seen.unreadable && StorageFiles::stamp(file) == seen.stamp)
            problems.append({UnreadableStorageFile::Kind::keptChanges, std::nullopt,
                             QUrl::fromLocalFile(file),
                             QStringLiteral("Changes Quorva kept for this data folder cannot be read: %1")
                                 .arg(*seen.unreadable),
                             false, false, false});
    }
    const QString resolved = resolvedFolder();
    for (const auto& [folder, noted] : otherFolders()) {
        if (!noted.isEmpty() && resolvedOrClean(noted) == resolved)
            continue;
        // Another data folder's are merged when it is shown; only those of a folder that cannot be
        // found any more (this one moved or renamed, a disk not mounted) would wait unseen.
        if (!noted.isEmpty() && StorageFiles::isDirectory(noted))
            continue;
        const QString where = noted.isEmpty() ? QStringLiteral("a data folder it did not name") : noted;
        problems.append({UnreadableStorageFile::Kind::keptChanges, std::nullopt, QUrl::fromLocalFile(folder),
                         QStringLiteral("Quorva kept changes for %1, which cannot be found (moved, renamed "
                                        "or on a disk not mounted): they are saved there once it is back. "
                                        "The files kept here are automerge documents of that folder.")
                             .arg(where),
                         false, false, false});
    }
    return problems;
}

} // namespace quorva
