#include "shared/storage/CLIConfigService.h"

#include "shared/storage/StorageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorva {

const QString CLIConfigService::storagePathFilename = QStringLiteral("storage-path.txt");

std::optional<QString> CLIConfigService::realHomeDirectory() {
    // getpwuid_r rather than getpwuid: other threads may read the password database too.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_dir || result->pw_dir[0] == '\0')
        return std::nullopt;
    return QFile::decodeName(result->pw_dir);
}

QString CLIConfigService::configDirectory(const std::optional<QString>& home) {
    if (home && !home->isEmpty())
        return QDir::cleanPath(*home + QStringLiteral("/Library/Application Support/quorva"));
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        return {};
    return QDir::cleanPath(appData + QStringLiteral("/quorva"));
}

QString CLIConfigService::storagePathFile(const std::optional<QString>& home) {
    const QString folder = configDirectory(home);
    return folder.isEmpty() ? QString() : StorageFiles::join(folder, storagePathFilename);
}

void CLIConfigService::writeStoragePath(const QString& dataFolder, const std::optional<QString>& home) {
    const QString folder = configDirectory(home);
    if (folder.isEmpty())
        throw std::system_error(ENOENT, std::generic_category(), "No folder for the storage path file");
    StorageFiles::ensureDirectoryExists(folder);
    // A plain absolute path: no scheme, no percent-encoding, no trailing slash.
    const QByteArray path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8();
    const QString file = StorageFiles::join(folder, storagePathFilename);
    // Published at every start of every command: a file that already says so is left alone rather
    // than written and synced again.
    if (QFileInfo(file).isFile()) {
        try {
            if (StorageFiles::readAll(file) == path)
                return;
        } catch (const std::exception&) {
            // Unreadable: written afresh below.
        }
    }
    StorageFiles::writeAtomically(file, path);
}

std::optional<QString> CLIConfigService::readStoragePath(const std::optional<QString>& home) {
    const QString file = storagePathFile(home);
    if (file.isEmpty() || !StorageFiles::itemExists(file))
        return std::nullopt;
    const QByteArray bytes = StorageFiles::readAll(file);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::system_error(EILSEQ, std::generic_category(), ("Could not read " + file).toStdString());
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace quorva
