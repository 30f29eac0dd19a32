/*
 * Stores the parsed records of a month's data file in a sealed entry file, so that they can be had
 * again without parsing the data file. An entry answers only for the exact path, stamp and SHA-256
 * digest it was written for, because decoding rebuilds the header from those three and compares it
 * with the first bytes of the entry. Saving runs from remember through encode to encodeRecords;
 * looking up runs from find through decode to decodeRecords. Whatever doesn't match or parse gives
 * no records at all, never part of a list.
 */
#include "shared/storage/MonthRecordsCache.h"

#include "shared/storage/CacheEntryFiles.h"

#include <QCryptographicHash>
#include <QDataStream>

namespace quorva {

namespace {

// Version 1: "QVMR", version, the data file's path, its stamp, the SHA-256 of its bytes, the length
// of the records that follow, the records (a QDataStream of Qt 6.4), and a CRC-32 of everything
// before it. A crash while writing leaves a file whose checksum fails.
constexpr char magic[4] = {'Q', 'V', 'M', 'R'};
// Raise this when the layout or the meaning of a field changes: entries with another version no
// longer match the expected header and count as absent.
constexpr quint32 formatVersion = 1;
constexpr qsizetype digestBytes = 32;
// Fixed for writer and reader alike, so that a program built with a newer Qt still encodes
// strings, identifiers and containers the same way.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// Far more records than any month holds; a count above it is damage, not a month.
constexpr quint32 maximumRecords = 1u << 22;

// These bits are stored in entries, so their values are part of the format.
enum RecordField : quint8 { hasEnd = 1, hasTag = 2, hasComment = 4 };

// The header an entry for this file, stamp and digest begins with.
QByteArray header(const QString& filePath, const FileStamp& stamp, const QByteArray& digest) {
    return cache_entries::header(magic, formatVersion, filePath, stamp) + digest;
}

// The times the month documents hold are instants in UTC, to the millisecond.
QDateTime instant(qint64 milliseconds) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Writes the count, then each record's fields in the order decodeRecords reads them; a change to
// one needs the same change in the other.
QByteArray encodeRecords(const QList<TimeRecord>& records) {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << quint32(records.size());
    for (const TimeRecord& record : records) {
        // Absent optionals take no bytes, only a clear bit: a record with an end and a comment but
        // no tag gets 1 | 4 = 5.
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
    // Despite its name this shares the caller's bytes, which must outlive the stream.
    const QByteArray copy = QByteArray::fromRawData(bytes.data(), bytes.size());
    QDataStream stream(copy);
    stream.setVersion(streamVersion);
    quint32 count = 0;
    stream >> count;
    // Checked before reserve, so that a damaged count cannot ask for a huge allocation.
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
        // One check per record is enough, since a failed stream keeps its status; the default
        // values read past the end are dropped here.
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        records.append(TimeRecord(id, instant(start), std::move(end), tag, std::move(comment),
                                  std::move(images), std::move(metadata)));
    }
    // Bytes left over mean that the count and the body disagree.
    if (!stream.atEnd())
        return std::nullopt;
    return records;
}

} // namespace

// Without a folder the cache is off: find gives nothing and remember does nothing.
MonthRecordsCache::MonthRecordsCache(std::optional<QString> folder) : m_folder(std::move(folder)) {}

std::optional<QString> MonthRecordsCache::defaultFolder() {
    return cache_entries::folderNamed(QStringLiteral("month-records"));
}

QByteArray MonthRecordsCache::digestOf(const QByteArray& fileBytes) {
    return QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256);
}

std::optional<QString> MonthRecordsCache::entryPath(const QString& filePath) const {
    if (!m_folder)
        return std::nullopt;
    return cache_entries::entryPath(*m_folder, filePath, QStringLiteral(".records"));
}

std::optional<QList<TimeRecord>> MonthRecordsCache::find(const QString& filePath, const FileStamp& stamp,
                                                         const QByteArray& digest) const {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable() || digest.size() != digestBytes)
        return std::nullopt;
    const std::optional<QByteArray> bytes = cache_entries::read(*path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, filePath, stamp, digest);
}

void MonthRecordsCache::remember(const QString& filePath, const FileStamp& stamp, const QByteArray& digest,
                                 const QList<TimeRecord>& records) {
    const std::optional<QString> path = entryPath(filePath);
    if (!path || !stamp.isExaminable() || digest.size() != digestBytes)
        return;
    // Dereferencing the folder is sound here, since entryPath gives a path only when there is one.
    cache_entries::replace(*m_folder, *path, encode(filePath, stamp, digest, records), "month records");
}

QByteArray MonthRecordsCache::encode(const QString& filePath, const FileStamp& stamp,
                                     const QByteArray& digest, const QList<TimeRecord>& records) {
    const QByteArray body = encodeRecords(records);
    QByteArray out = header(filePath, stamp, digest);
    out.reserve(out.size() + 4 + body.size() + cache_entries::checksumBytes);
    cache_entries::appendInteger<quint32>(out, quint32(body.size()));
    out.append(body);
    // Comes last, as the checksum covers everything before it.
    cache_entries::seal(out);
    return out;
}

std::optional<QList<TimeRecord>> MonthRecordsCache::decode(const QByteArray& bytes, const QString& filePath,
                                                           const FileStamp& stamp, const QByteArray& digest) {
    // The length field is located by the header's size, so a shorter digest could match as a
    // prefix and have digest bytes read as the length.
    if (digest.size() != digestBytes)
        return std::nullopt;
    const QByteArray expected = header(filePath, stamp, digest);
    const qsizetype fixed = expected.size() + 4 + cache_entries::checksumBytes;
    // The size test comes first: it guarantees that the four length bytes read below exist.
    if (bytes.size() < fixed || !bytes.startsWith(expected) || !cache_entries::unsealed(bytes))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + expected.size());
    // The size must fit exactly: with a length of 100, the entry is 100 bytes longer than its
    // fixed parts.
    if (bytes.size() != fixed + qsizetype(length))
        return std::nullopt;
    return decodeRecords(QByteArrayView(bytes).sliced(expected.size() + 4, qsizetype(length)));
}

} // namespace quorva
