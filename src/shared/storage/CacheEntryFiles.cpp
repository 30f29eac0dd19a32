/*
 * Builds, checks and stores cache entries as flat byte arrays. A writer starts with header(), may
 * append its own data, calls seal() last and hands the bytes to replace() with a path from
 * entryPath(). A reader goes the other way, through read() and then unsealed(), and gets nothing
 * unless the checksum matches. Integers are little-endian throughout.
 */
#include "shared/storage/CacheEntryFiles.h"

#include "shared/utilities/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

#include <zlib.h>

namespace quorva::cache_entries {

namespace {

quint32 checksum(QByteArrayView bytes) {
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

} // namespace

std::optional<QString> folderNamed(const QString& name) {
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cacheRoot.isEmpty())
        return std::nullopt;
    return cacheRoot + QStringLiteral("/quorva/") + name;
}

// Keeps 32 hex digits, half of the SHA-256, so names have a fixed length however long the data
// file's path is.
QString entryPath(const QString& folder, const QString& filePath, const QString& suffix) {
    const QByteArray name =
        QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return folder + QLatin1Char('/') + QString::fromLatin1(name) + suffix;
}

// The path's byte length precedes it, so a reader can find the stamp after it: a 10-byte path
// makes a header of 4+4+4+10+8+8+8+4 = 50 bytes.
QByteArray header(const char (&magic)[4], quint32 version, const QString& filePath, const FileStamp& stamp) {
    QByteArray out;
    out.append(magic, sizeof magic);
    appendInteger<quint32>(out, version);
    const QByteArray path = filePath.toUtf8();
    appendInteger<quint32>(out, quint32(path.size()));
    out.append(path);
    appendInteger<qint64>(out, stamp.mtimeNanoseconds);
    appendInteger<qint64>(out, stamp.size);
    appendInteger<quint64>(out, stamp.inode);
    appendInteger<qint32>(out, stamp.statError);
    return out;
}

void seal(QByteArray& out) {
    appendInteger<quint32>(out, checksum(out));
}

// The view points into `bytes`, which must outlive it and stay unchanged. A 54-byte entry yields a
// 50-byte body, with the checksum read at offset 50.
std::optional<QByteArrayView> unsealed(const QByteArray& bytes) {
    if (bytes.size() < checksumBytes)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - checksumBytes);
    if (qFromLittleEndian<quint32>(bytes.constData() + body.size()) != checksum(body))
        return std::nullopt;
    return body;
}

std::optional<QByteArray> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void replace(const QString& folder, const QString& path, const QByteArray& bytes, const char* what) {
    if (!QDir().mkpath(folder))
        return;
    // The temporary lies beside the entry, so the rename stays within one folder.
    const QString temporary = path + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate64(), 16) +
                              QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // std::rename puts the new file over an existing entry in one step, where QFile::rename would
    // refuse.
    if (!written ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        qCInfo(AppLogger::storage, "%s not written to %s", what, qUtf8Printable(path));
    }
}

} // namespace quorva::cache_entries
