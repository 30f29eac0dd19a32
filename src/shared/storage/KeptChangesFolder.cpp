#include "shared/storage/KeptChangesFolder.h"

#include "shared/automerge/AutomergeDocument.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quorva {

namespace {

const QRegularExpression& monthPathPattern() {
    static const QRegularExpression pattern(QStringLiteral("^records/([0-9]{4,6})/([0-9]{2})\\.automerge$"));
    return pattern;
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

KeptChangesFolder::KeptChangesFolder(const QString& dataFolder) : m_dataFolder(QDir::cleanPath(dataFolder)) {
    const QByteArray hash =
        QCryptographicHash::hash(m_dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The folder's own name first, for a person looking; the hash tells folders of one name apart.
    QString name = QDir(m_dataFolder).dirName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]")), QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("folder"));
    m_path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/quorva/kept-changes/") + name.left(64) + QLatin1Char('-') +
             QString::fromLatin1(hash);
}

bool KeptChangesFolder::holdsFiles() const {
    return StorageFiles::isDirectory(m_path);
}

QString KeptChangesFolder::keptPath(const QString& relativePath) const {
    return StorageFiles::join(m_path, relativePath);
}

QStringList KeptChangesFolder::keptFiles() const {
    QStringList files;
    if (!holdsFiles())
        return files;
    if (StorageFiles::itemExists(keptPath(tagsPath)))
        files.append(tagsPath);
    const QString records = keptPath(QStringLiteral("records"));
    for (const auto& year :
         StorageFiles::list(records).value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
        if (!year.isDirectory)
            continue;
        for (const auto& file : StorageFiles::list(StorageFiles::join(records, year.name))
                                    .value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
            const QString relative = QStringLiteral("records/%1/%2").arg(year.name, file.name);
            if (!file.isDirectory && monthOf(relative))
                files.append(relative);
        }
    }
    return files;
}

void KeptChangesFolder::keep(const std::vector<std::pair<QString, QByteArray>>& documents) {
    if (documents.empty())
        return;
    StorageFiles::ensureDirectoryExists(m_path);
    const QString note = keptPath(QStringLiteral("data-folder"));
    if (!StorageFiles::itemExists(note))
        StorageFiles::writeAtomically(note, m_dataFolder.toUtf8() + '\n');
    for (const auto& [relativePath, bytes] : documents) {
        const QString path = keptPath(relativePath);
        QByteArray kept = bytes;
        // What an earlier run kept and no store merged since stays: the two are merged.
        if (const std::optional<QByteArray> earlier = StorageFiles::readAllIfPresent(path)) {
            try {
                const SharedDocument merged = AutomergeDocument::load(bytes);
                merged->merge(*AutomergeDocument::load(*earlier));
                kept = AutomergeDocument::save(*merged);
            } catch (const std::exception& error) {
                qCWarning(AppLogger::storage,
                          "kept changes: %s could not be merged with the earlier copy - %s",
                          qUtf8Printable(relativePath), error.what());
            }
        }
        StorageFiles::ensureDirectoryExists(QFileInfo(path).absolutePath());
        StorageFiles::writeAtomically(path, kept);
    }
}

void KeptChangesFolder::remove(const QString& relativePath) {
    try {
        StorageFiles::removeFile(keptPath(relativePath));
    } catch (const std::exception& error) {
        qCWarning(AppLogger::storage, "kept changes: %s could not be removed - %s",
                  qUtf8Printable(relativePath), error.what());
        return;
    }
    if (!keptFiles().isEmpty())
        return;
    // Nothing left: the whole folder goes, so that the next look at it is one failed stat.
    if (!QDir(m_path).removeRecursively())
        qCWarning(AppLogger::storage, "kept changes: %s could not be removed", qUtf8Printable(m_path));
}

} // namespace quorva
