#include "shared/storage/VerifiedChangesCache.h"

#include "shared/storage/CacheEntryFiles.h"

#include <QtEndian>

#include <cstring>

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

} // namespace

VerifiedChangesCache::VerifiedChangesCache(std::optional<QString> folder) : m_folder(std::move(folder)) {}

std::optional<QString> VerifiedChangesCache::defaultFolder() {
    return cache_entries::folderNamed(QStringLiteral("verified-changes"));
}

std::optional<QString> VerifiedChangesCache::entryPath(const QString& filePath) const {
    if (!m_folder)
        return std::nullopt;
    return cache_entries::entryPath(*m_folder, filePath, QStringLiteral(".verified"));
}

std::optional<automerge::VerifiedChanges> VerifiedChangesCache::find(const QString& filePath,
                                                                     const FileStamp& stamp) const {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable())
        return std::nullopt;
    const std::optional<QByteArray> bytes = cache_entries::read(*path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, filePath, stamp);
}

void VerifiedChangesCache::remember(const QString& filePath, const FileStamp& stamp,
                                    const automerge::VerifiedChanges& verified) {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable())
        return;
    cache_entries::replace(*m_folder, *path, encode(filePath, stamp, verified), "verified changes");
}

QByteArray VerifiedChangesCache::encode(const QString& filePath, const FileStamp& stamp,
                                        const automerge::VerifiedChanges& verified) {
    const qsizetype count = qsizetype(verified.hashes.size());
    QByteArray out = cache_entries::header(magic, formatVersion, filePath, stamp);
    out.reserve(out.size() + hashBytes + 4 + count * (hashBytes + 8) + 4);
    out.append(reinterpret_cast<const char*>(verified.chunkHash.data()), hashBytes);
    cache_entries::appendInteger<quint32>(out, quint32(count));
    for (const automerge::ChangeHash& hash : verified.hashes)
        out.append(reinterpret_cast<const char*>(hash.bytes.data()), hashBytes);
    for (qsizetype i = 0; i < count; ++i)
        cache_entries::appendInteger<quint64>(
            out, i < qsizetype(verified.startOps.size()) ? verified.startOps[size_t(i)] : 0);
    cache_entries::seal(out);
    return out;
}

std::optional<automerge::VerifiedChanges>
VerifiedChangesCache::decode(const QByteArray& bytes, const QString& filePath, const FileStamp& stamp) {
    const QByteArray expected = cache_entries::header(magic, formatVersion, filePath, stamp);
    const qsizetype fixed = expected.size() + hashBytes + 4 + cache_entries::checksumBytes;
    if (bytes.size() < fixed || !bytes.startsWith(expected) || !cache_entries::unsealed(bytes))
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
