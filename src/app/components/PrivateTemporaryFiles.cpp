#include "PrivateTemporaryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorva {

namespace {

QStringList& madeFolders() {
    static QStringList folders;
    return folders;
}

// The folder made in place of an unfit one at the usual path, for that path.
struct Replacement {
    QString usual;
    QString folder;
};

Replacement& replacement() {
    static Replacement made;
    return made;
}

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The entries of `path` that are not folders (files and links, never followed), then the folder
// itself when that left it empty. A folder at `path` that is a link is left alone.
void removeFlatFolder(const QByteArray& path) {
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(folder, name, 0);
    }
    ::closedir(listing);
    ::rmdir(path.constData());
}

} // namespace

QString PrivateTemporaryFiles::root() {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("quorva-%1").arg(::geteuid()));
    const QByteArray encoded = QFile::encodeName(path);
    // mkdir fails on anything already there, which is then checked, never changed.
    ::mkdir(encoded.constData(), 0700);
    if (isPrivateFolder(encoded))
        return path;
    // Something else holds the name: a link, a folder another user made first, or one left open to
    // others, who may have put links in it. It is neither used nor changed (it may not be ours to
    // change); a fresh folder beside it that only mkdtemp could have made takes its place.
    Replacement& made = replacement();
    if (made.usual == path && isPrivateFolder(QFile::encodeName(made.folder)))
        return made.folder;
    QByteArray fresh = encoded + "-XXXXXX";
    if (!::mkdtemp(fresh.data()) || !isPrivateFolder(fresh))
        fail(QStringLiteral("%1 is not a folder of yours alone, so no temporary file is written there.")
                 .arg(path));
    made = {path, QFile::decodeName(fresh)};
    return made.folder;
}

QString PrivateTemporaryFiles::makeFolder() {
    const QString folder = QDir(root()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        fail(QStringLiteral("Could not create the folder %1").arg(folder));
    static bool removedAtQuit = false;
    if (!removedAtQuit && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { removeAll(); });
        removedAtQuit = true;
    }
    madeFolders().append(folder);
    return folder;
}

QString PrivateTemporaryFiles::write(const QString& folder, const QString& name, const QByteArray& data) {
    const QString path = QDir(folder).filePath(QFileInfo(name).fileName());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(data) != data.size())
        fail(file.errorString());
    return path;
}

void PrivateTemporaryFiles::remove(const QString& folder) {
    if (!madeFolders().removeOne(folder))
        return;
    removeFlatFolder(QFile::encodeName(folder));
}

void PrivateTemporaryFiles::removeAll() {
    const QStringList folders = std::exchange(madeFolders(), {});
    for (const QString& folder : folders)
        removeFlatFolder(QFile::encodeName(folder));
    // A replacement goes too once empty; the next run makes its own.
    if (const Replacement made = std::exchange(replacement(), {}); !made.folder.isEmpty())
        ::rmdir(QFile::encodeName(made.folder).constData());
}

} // namespace quorva
