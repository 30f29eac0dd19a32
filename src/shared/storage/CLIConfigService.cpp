/*
 * Keeps one small text file that names the data folder, and moves it over from an earlier place
 * under the home folder. Both places derive from a Places value; an empty root gives an empty
 * path, which readers treat as no file. Writing ends by removing the earlier file. Reading prefers
 * the current file and falls back to the earlier one, passing what it finds through the write
 * path, so the move and the clean-up follow from a single read.
 */
#include "shared/storage/CLIConfigService.h"

#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <system_error>

namespace quorva {

namespace {

const QString earlierFolder = QStringLiteral("Library/Application Support/quorva");

std::optional<QString> readPathFile(const QString& file) {
    if (file.isEmpty() || !StorageFiles::itemExists(file))
        return std::nullopt;
    const QByteArray bytes = StorageFiles::readAll(file);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs while the result is converted to QString, so hasError() says something only
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::system_error(EILSEQ, std::generic_category(), ("Could not read " + file).toStdString());
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Removes the earlier file and the folders that held only it; a folder with anything else in it
// stays, and failing to remove is no error: the file is merely no longer read.
void removeEarlierFile(const CLIConfigService::Places& places) {
    const QString file = CLIConfigService::earlierStoragePathFile(places);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (!QFile::remove(file)) {
        qCWarning(AppLogger::storage, "Could not remove the earlier path file %s", qUtf8Printable(file));
        return;
    }
    QDir home(places.home);
    // Climbs from "Library/Application Support/quorva" through "Library/Application Support" to
    // "Library"; the next step gives "." and ends the loop before the home folder itself. rmdir
    // refuses a folder that still holds anything, which ends it sooner.
    for (QString folder = earlierFolder; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        if (folder == QStringLiteral(".") || !home.rmdir(folder))
            break;
    }
}

} // namespace

const QString CLIConfigService::storagePathFilename = QStringLiteral("storage-path.txt");

CLIConfigService::Places CLIConfigService::Places::standard() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QDir::homePath()};
}

QString CLIConfigService::configDirectory(const Places& places) {
    // Without this check an empty root would yield "/quorva", a folder at the top of the file
    // system.
    if (places.dataHome.isEmpty())
        return {};
    return QDir::cleanPath(places.dataHome + QStringLiteral("/quorva"));
}

QString CLIConfigService::storagePathFile(const Places& places) {
    const QString folder = configDirectory(places);
    return folder.isEmpty() ? QString() : StorageFiles::join(folder, storagePathFilename);
}

QString CLIConfigService::earlierStoragePathFile(const Places& places) {
    if (places.home.isEmpty())
        return {};
    return QDir::cleanPath(places.home + u'/' + earlierFolder + u'/' + storagePathFilename);
}

void CLIConfigService::writeStoragePath(const QString& dataFolder, const Places& places) {
    const QString folder = configDirectory(places);
    if (folder.isEmpty())
        throw std::system_error(ENOENT, std::generic_category(), "No folder for the storage path file");
    StorageFiles::ensureDirectoryExists(folder);
    // A plain absolute path: no scheme, no percent-encoding, no trailing slash.
    const QByteArray path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8();
    const QString file = StorageFiles::join(folder, storagePathFilename);
    // Published at every start of every command: a file that already says so is left alone rather
    // than written and synced again.
    bool current = false;
    if (QFileInfo(file).isFile()) {
        try {
            current = StorageFiles::readAll(file) == path;
        } catch (const std::exception&) {
            // Unreadable: written afresh below.
        }
    }
    if (!current)
        StorageFiles::writeAtomically(file, path);
    // Reached only when the current file holds the path: a failed write throws before this, so the
    // earlier file survives.
    removeEarlierFile(places);
}

std::optional<QString> CLIConfigService::readStoragePath(const Places& places) {
    const QString file = storagePathFile(places);
    // A current file decides even when it is blank: the result is then absent and the earlier file
    // is not consulted.
    if (file.isEmpty() || StorageFiles::itemExists(file))
        return readPathFile(file);
    const std::optional<QString> earlier = readPathFile(earlierStoragePathFile(places));
    if (earlier) {
        // A failed move costs nothing but a warning: the path already read is still returned, and
        // a later read can try again.
        try {
            writeStoragePath(*earlier, places);
        } catch (const std::exception& error) {
            qCWarning(AppLogger::storage, "Could not move the earlier path file: %s", error.what());
        }
    }
    return earlier;
}

} // namespace quorva
