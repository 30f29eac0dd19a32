#include "shared/storage/MonthRecordsCache.h"

#include "shared/utilities/Logger.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdio>

#include <zlib.h>

namespace quorva {

namespace {

// Version 1: "QVMR", version, the data file's path, its stamp, the SHA-256 of its bytes, the length
// of the records that follow, the records (a QDataStream of Qt 6.4), and a CRC-32 of everything
// before it. A crash while writing leaves a file whose checksum fails.
constexpr char magic[4] = {'Q', 'V', 'M', 'R'};
constexpr quint32 formatVersion = 1;
constexpr qsizetype digestBytes = 32;
constexpr qsizetype checksumBytes = sizeof(quint32);
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// Far more records than any month holds; a count above it is damage, not a month.
constexpr quint32 maximumRecords = 1u << 22;

enum RecordField : quint8 { hasEnd = 1, hasTag = 2, hasComment = 4 };

quint32 checksum(QByteArrayView bytes) {
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

template <typename T> void appendInteger(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

// The header an entry for this file, stamp and digest begins with.
QByteArray header(const QString& filePath, const FileStamp& stamp, const QByteArray& digest) {
    QByteArray out;
    out.append(magic, sizeof magic);
    appendInteger<quint32>(out, formatVersion);
    const QByteArray path = filePath.toUtf8();
    appendInteger<quint32>(out, quint32(path.size()));
    out.append(path);
    appendInteger<qint64>(out, stamp.mtimeNanoseconds);
    appendInteger<qint64>(out, stamp.size);
    appendInteger<quint64>(out, stamp.inode);
    appendInteger<qint32>(out, stamp.statError);
    out.append(digest);
    return out;
}

// The times the month documents hold are instants in UTC, to the millisecond.
QDateTime instant(qint64 milliseconds) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

QByteArray encodeRecords(const QList<TimeRecord>& records) {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << quint32(records.size());
    for (const TimeRecord& record : records) {
        const quint8 fields = (record.endTime() ? hasEnd : 0) | (record.tagId() ? hasTag : 0) |
                              (record.comment() ? hasComment : 0);
        stream << record.id() << record.startTime().toMSecsSinceEpoch() << fields;
        if (record.endTime())
            stream << record.endTime()->toMSecsSinceEpoch();
        if (record.tagId())
            stream << *record.tagId();
        if (record.comment())
            stream << *record.comment();
        stream << record.images() << record.metadata();
    }
    return out;
}

std::optional<QList<TimeRecord>> decodeRecords(QByteArrayView bytes) {
    const QByteArray copy = QByteArray::fromRawData(bytes.data(), bytes.size());
    QDataStream stream(copy);
    stream.setVersion(streamVersion);
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count > maximumRecords)
        return std::nullopt;
    QList<TimeRecord> records;
    records.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QUuid id;
        qint64 start = 0;
        quint8 fields = 0;
        stream >> id >> start >> fields;
        std::optional<QDateTime> end;
        if (fields & hasEnd) {
            qint64 milliseconds = 0;
            stream >> milliseconds;
            end = instant(milliseconds);
        }
        std::optional<QUuid> tag;
        if (fields & hasTag) {
            QUuid tagId;
            stream >> tagId;
            tag = tagId;
        }
        std::optional<QString> comment;
        if (fields & hasComment) {
            QString text;
            stream >> text;
            comment = std::move(text);
        }
        QStringList images;
        TimeRecord::Metadata metadata;
        stream >> images >> metadata;
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        records.append(TimeRecord(id, instant(start), std::move(end), tag, std::move(comment),
                                  std::move(images), std::move(metadata)));
    }
    if (!stream.atEnd())
        return std::nullopt;
    return records;
}

} // namespace

MonthRecordsCache::MonthRecordsCache(std::optional<QString> folder) : m_folder(std::move(folder)) {}

std::optional<QString> MonthRecordsCache::defaultFolder() {
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cacheRoot.isEmpty())
        return std::nullopt;
    return cacheRoot + QStringLiteral("/quorva/month-records");
}

QByteArray MonthRecordsCache::digestOf(const QByteArray& fileBytes) {
    return QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256);
}

std::optional<QString> MonthRecordsCache::entryPath(const QString& filePath) const {
    if (!m_folder)
        return std::nullopt;
    // The data file's own path inside the entry settles a collision.
    const QByteArray name =
        QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return *m_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".records");
}

std::optional<QList<TimeRecord>> MonthRecordsCache::find(const QString& filePath, const FileStamp& stamp,
                                                         const QByteArray& digest) const {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable() || digest.size() != digestBytes)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll(), filePath, stamp, digest);
}

void MonthRecordsCache::remember(const QString& filePath, const FileStamp& stamp, const QByteArray& digest,
                                 const QList<TimeRecord>& records) {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable() || digest.size() != digestBytes || !QDir().mkpath(*m_folder))
        return;
    // Another process may write the same entry at the same time: each writes a name of its own and
    // renames it over the entry, so a reader sees one whole entry or the other.
    const QString temporary = *path + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate64(), 16) +
                              QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const QByteArray bytes = encode(filePath, stamp, digest, records);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(*path).constData()) != 0) {
        QFile::remove(temporary);
        qCInfo(AppLogger::storage, "month records not written to %s", qUtf8Printable(*path));
    }
}

QByteArray MonthRecordsCache::encode(const QString& filePath, const FileStamp& stamp,
                                     const QByteArray& digest, const QList<TimeRecord>& records) {
    const QByteArray body = encodeRecords(records);
    QByteArray out = header(filePath, stamp, digest);
    out.reserve(out.size() + 4 + body.size() + checksumBytes);
    appendInteger<quint32>(out, quint32(body.size()));
    out.append(body);
    appendInteger<quint32>(out, checksum(out));
    return out;
}

std::optional<QList<TimeRecord>> MonthRecordsCache::decode(const QByteArray& bytes, const QString& filePath,
                                                           const FileStamp& stamp, const QByteArray& digest) {
    if (digest.size() != digestBytes)
        return std::nullopt;
    const QByteArray expected = header(filePath, stamp, digest);
    const qsizetype fixed = expected.size() + 4 + checksumBytes;
    if (bytes.size() < fixed || !bytes.startsWith(expected))
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - checksumBytes);
    if (qFromLittleEndian<quint32>(bytes.constData() + body.size()) != checksum(body))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + expected.size());
    if (bytes.size() != fixed + qsizetype(length))
        return std::nullopt;
    return decodeRecords(QByteArrayView(bytes).sliced(expected.size() + 4, qsizetype(length)));
}

} // namespace quorva
