#include "shared/storage/VerifiedChangesCache.h"

#include "shared/utilities/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace quorva {

namespace {

// Version 1: "QVVC", version, the data file's path, its stamp, the chunk's SHA-256, the number of
// changes, their hashes, their start ops, and a CRC-32 of everything before it. A crash while
// writing leaves a file whose checksum fails.
constexpr char magic[4] = {'Q', 'V', 'V', 'C'};
constexpr quint32 formatVersion = 1;
constexpr qsizetype hashBytes = 32;
// Far more changes than any month holds; a count above it is damage, not a month.
constexpr quint32 maximumChanges = 1u << 24;

quint32 checksum(QByteArrayView bytes) {
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

template <typename T> void appendInteger(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

void appendStamp(QByteArray& out, const FileStamp& stamp) {
    appendInteger<qint64>(out, stamp.mtimeNanoseconds);
    appendInteger<qint64>(out, stamp.size);
    appendInteger<quint64>(out, stamp.inode);
    appendInteger<qint32>(out, stamp.statError);
}

// The header an entry for this file and stamp begins with.
QByteArray header(const QString& filePath, const FileStamp& stamp) {
    QByteArray out;
    out.append(magic, sizeof magic);
    appendInteger<quint32>(out, formatVersion);
    const QByteArray path = filePath.toUtf8();
    appendInteger<quint32>(out, quint32(path.size()));
    out.append(path);
    appendStamp(out, stamp);
    return out;
}

} // namespace

VerifiedChangesCache::VerifiedChangesCache(std::optional<QString> folder) : m_folder(std::move(folder)) {}

std::optional<QString> VerifiedChangesCache::defaultFolder() {
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cacheRoot.isEmpty())
        return std::nullopt;
    return cacheRoot + QStringLiteral("/quorva/verified-changes");
}

std::optional<QString> VerifiedChangesCache::entryPath(const QString& filePath) const {
    if (!m_folder)
        return std::nullopt;
    // The data file's own path inside the entry settles a collision.
    const QByteArray name =
        QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return *m_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".verified");
}

std::optional<automerge::VerifiedChanges> VerifiedChangesCache::find(const QString& filePath,
                                                                     const FileStamp& stamp) const {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll(), filePath, stamp);
}

void VerifiedChangesCache::remember(const QString& filePath, const FileStamp& stamp,
                                    const automerge::VerifiedChanges& verified) {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable() || !QDir().mkpath(*m_folder))
        return;
    // Another process may write the same entry at the same time: each writes a name of its own and
    // renames it over the entry, so a reader sees one whole entry or the other.
    const QString temporary = *path + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate64(), 16) +
                              QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const QByteArray bytes = encode(filePath, stamp, verified);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(*path).constData()) != 0) {
        QFile::remove(temporary);
        qCInfo(AppLogger::storage, "verified changes not written to %s", qUtf8Printable(*path));
    }
}

QByteArray VerifiedChangesCache::encode(const QString& filePath, const FileStamp& stamp,
                                        const automerge::VerifiedChanges& verified) {
    const qsizetype count = qsizetype(verified.hashes.size());
    QByteArray out = header(filePath, stamp);
    out.reserve(out.size() + hashBytes + 4 + count * (hashBytes + 8) + 4);
    out.append(reinterpret_cast<const char*>(verified.chunkHash.data()), hashBytes);
    appendInteger<quint32>(out, quint32(count));
    for (const automerge::ChangeHash& hash : verified.hashes)
        out.append(reinterpret_cast<const char*>(hash.bytes.data()), hashBytes);
    for (qsizetype i = 0; i < count; ++i)
        appendInteger<quint64>(out, i < qsizetype(verified.startOps.size()) ? verified.startOps[size_t(i)] : 0);
    appendInteger<quint32>(out, checksum(out));
    return out;
}

std::optional<automerge::VerifiedChanges> VerifiedChangesCache::decode(const QByteArray& bytes,
                                                                       const QString& filePath,
                                                                       const FileStamp& stamp) {
    constexpr qsizetype checksumBytes = sizeof(quint32);
    const QByteArray expected = header(filePath, stamp);
    const qsizetype fixed = expected.size() + hashBytes + 4 + checksumBytes;
    if (bytes.size() < fixed || !bytes.startsWith(expected))
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - checksumBytes);
    if (qFromLittleEndian<quint32>(bytes.constData() + body.size()) != checksum(body))
        return std::nullopt;

    const char* at = bytes.constData() + expected.size();
    automerge::VerifiedChanges verified;
    std::memcpy(verified.chunkHash.data(), at, hashBytes);
    at += hashBytes;
    const quint32 count = qFromLittleEndian<quint32>(at);
    at += 4;
    if (count > maximumChanges || bytes.size() != fixed + qsizetype(count) * (hashBytes + 8))
        return std::nullopt;
    verified.hashes.resize(count);
    for (automerge::ChangeHash& hash : verified.hashes) {
        std::memcpy(hash.bytes.data(), at, hashBytes);
        at += hashBytes;
    }
    verified.startOps.resize(count);
    for (std::uint64_t& startOp : verified.startOps) {
        startOp = qFromLittleEndian<quint64>(at);
        at += 8;
    }
    return verified;
}

} // namespace quorva
