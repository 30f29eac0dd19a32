/*
 * Keeps a summary for each month in a map that mirrors one binary file. The first lookup or change
 * loads that file through loadOnce, later calls work in memory and mark real changes, and
 * saveIfChanged writes the whole map back. Encoding goes through Writer and decoding through
 * Reader, which must handle the same fields in the same order. A decode accepts the file as a
 * whole or not at all, so a damaged entry never leaves a partly filled map. Summaries themselves
 * are built from one pass over a document's root keys.
 */
#include "shared/storage/MonthSummaryCache.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/storage/CacheEntryFiles.h"
#include "shared/utilities/Logger.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace quorva {

namespace {

// Version 1: "QVMS", version, folder, then per month its key, stamps, running identifiers and record
// filter, and a CRC-32 of everything before it. A crash while writing leaves a file whose checksum
// fails. Identifiers are stored in memory order: the file never leaves the machine that wrote it.
constexpr char magic[4] = {'Q', 'V', 'M', 'S'};
// Any change to the layout or to the bytes of the record filter needs a new number here; a file
// with another number is dropped and rebuilt.
constexpr quint32 formatVersion = 1;
constexpr int uuidBytes = sizeof(QUuid);
// Identifier lists are copied as raw memory in both directions, which is valid only while QUuid is
// trivially copyable and exactly 16 bytes.
static_assert(sizeof(QUuid) == 16 && std::is_trivially_copyable_v<QUuid>);

// Appends fields without separators. Text, blocks and identifier lists start with a 32-bit size or
// count, which is how Reader knows where they end.
class Writer {
public:
    void bytes(const char* data, qsizetype size) { m_out.append(data, size); }
    template <typename T> void integer(T value) {
        const T little = qToLittleEndian(value);
        bytes(reinterpret_cast<const char*>(&little), sizeof(T));
    }
    void text(const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        integer<quint32>(quint32(utf8.size()));
        bytes(utf8.constData(), utf8.size());
    }
    // A presence byte comes first, so an absent file differs from one with zero values: absent
    // takes 1 byte, present takes 1 + 8 + 8 + 8 + 4 = 29.
    void stamp(const std::optional<FileStamp>& stamp) {
        integer<quint8>(stamp ? 1 : 0);
        if (!stamp)
            return;
        integer<qint64>(stamp->mtimeNanoseconds);
        integer<qint64>(stamp->size);
        integer<quint64>(stamp->inode);
        integer<qint32>(stamp->statError);
    }
    void ids(const std::vector<QUuid>& ids) {
        integer<quint32>(quint32(ids.size()));
        bytes(reinterpret_cast<const char*>(ids.data()), qsizetype(ids.size()) * uuidBytes);
    }
    void block(const QByteArray& value) {
        integer<quint32>(quint32(value.size()));
        bytes(value.constData(), value.size());
    }
    void reserve(qsizetype size) { m_out.reserve(size); }
    QByteArray& result() { return m_out; }

private:
    QByteArray m_out;
};

// Every read checks the bytes left first; a short or malformed file turns the reader failed, and
// what it read is then thrown away.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool failed() const { return m_failed; }
    bool atEnd() const { return m_position == m_bytes.size(); }

    // The size is compared with the bytes left rather than added to the position, so a huge size
    // cannot overflow the sum. Once failed, every later take returns an empty view, which lets
    // callers read several fields and check for failure once. The view points into the caller's
    // bytes, which must outlive it.
    QByteArrayView take(qsizetype size) {
        if (m_failed || size < 0 || m_bytes.size() - m_position < size) {
            m_failed = true;
            return {};
        }
        const QByteArrayView piece = m_bytes.sliced(m_position, size);
        m_position += size;
        return piece;
    }
    template <typename T> T integer() {
        const QByteArrayView piece = take(sizeof(T));
        return m_failed ? T() : qFromLittleEndian<T>(piece.data());
    }
    QString text() {
        const quint32 size = integer<quint32>();
        const QByteArrayView piece = take(qsizetype(size));
        return m_failed ? QString() : QString::fromUtf8(piece);
    }
    std::optional<FileStamp> stamp() {
        const quint8 present = integer<quint8>();
        if (present > 1)
            m_failed = true;
        if (m_failed || present == 0)
            return std::nullopt;
        FileStamp stamp;
        stamp.mtimeNanoseconds = integer<qint64>();
        stamp.size = integer<qint64>();
        stamp.inode = integer<quint64>();
        stamp.statError = integer<qint32>();
        return stamp;
    }
    std::vector<QUuid> ids() {
        const quint32 count = integer<quint32>();
        std::vector<QUuid> ids;
        // Taken before the vector is resized, so a damaged count fails here instead of causing a
        // huge allocation. For 3 identifiers this takes 48 bytes.
        const QByteArrayView all = take(qsizetype(count) * uuidBytes);
        if (m_failed || count == 0)
            return ids;
        ids.resize(count);
        std::memcpy(static_cast<void*>(ids.data()), all.data(), size_t(all.size()));
        // Ascending order is promised for running identifiers, and raw bytes could break it
        // unnoticed.
        if (!std::is_sorted(ids.begin(), ids.end()))
            m_failed = true;
        return ids;
    }
    QByteArray block() {
        const quint32 size = integer<quint32>();
        const QByteArrayView piece = take(qsizetype(size));
        return m_failed ? QByteArray() : piece.toByteArray();
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    bool m_failed = false;
};

std::vector<QUuid> sortedUnique(std::vector<QUuid> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

MonthRecordIds MonthRecordIds::of(automerge::Document& document) {
    MonthRecordIds ids;
    for (const auto& [key, value] : document.entries(automerge::ROOT)) {
        const std::optional<QUuid> id = identifierFromKey(key);
        if (!id)
            continue;
        ids.all.insert(*id);
        // A value under a record key that is not a map still counts among all identifiers, but
        // cannot be running. A map whose end time is absent or gives no date counts as running.
        if (value.isObject() && value.objType() == automerge::ObjType::Map &&
            !AutomergeProperty(document, value.objId(), "endTime").optionalDate())
            ids.running.push_back(*id);
    }
    ids.running = sortedUnique(std::move(ids.running));
    return ids;
}

MonthSummary MonthSummary::of(const MonthStamp& stamp, const MonthRecordIds& ids) {
    const std::vector<QUuid> all(ids.all.begin(), ids.all.end());
    return MonthSummary{stamp, std::make_shared<const RecordIdFilter>(RecordIdFilter::of(all)), ids.running};
}

MonthSummary MonthSummary::of(const MonthStamp& stamp, automerge::Document& document) {
    return of(stamp, MonthRecordIds::of(document));
}

MonthSummaryCache::MonthSummaryCache(std::optional<QString> cacheFilePath, QString folderPath)
    : m_filePath(std::move(cacheFilePath)), m_folderPath(std::move(folderPath)) {}

std::optional<QString> MonthSummaryCache::defaultFilePath(const QString& folderPath) {
    // One file per data folder.
    const std::optional<QString> folder = cache_entries::folderNamed(QStringLiteral("month-summaries"));
    if (!folder)
        return std::nullopt;
    return cache_entries::entryPath(*folder, folderPath, QStringLiteral(".summary"));
}

// The pointer leads into the map: a later remember for the same month changes what it shows, and
// forget leaves it dangling. Changes to other months do not move it.
const MonthSummary* MonthSummaryCache::summary(const QString& monthKey, const MonthStamp& stamp) {
    loadOnce();
    const auto found = m_summaries.find(monthKey);
    if (found == m_summaries.end() || !(found->second.stamp == stamp))
        return nullptr;
    return &found->second;
}

void MonthSummaryCache::remember(const QString& monthKey, MonthSummary summary) {
    loadOnce();
    MonthSummary& slot = m_summaries[monthKey];
    // Filters are compared by content, not by pointer, so remembering an equal summary causes no
    // write. A slot just created by the lookup above has no filter and is therefore filled and
    // marked as changed.
    if (slot.stamp == summary.stamp && slot.records && summary.records && *slot.records == *summary.records &&
        slot.runningIds == summary.runningIds)
        return;
    slot = std::move(summary);
    m_changed = true;
}

void MonthSummaryCache::forget(const QString& monthKey) {
    loadOnce();
    if (m_summaries.erase(monthKey) > 0)
        m_changed = true;
}

void MonthSummaryCache::loadOnce() {
    if (m_loaded)
        return;
    // Set before reading, so a missing or unusable file is tried only once. Loading replaces the
    // whole map, which is why every lookup or change calls this first.
    m_loaded = true;
    if (!m_filePath)
        return;
    const std::optional<QByteArray> bytes = cache_entries::read(*m_filePath);
    if (!bytes)
        return;
    if (std::optional<std::map<QString, MonthSummary>> decoded = decode(*bytes, m_folderPath)) {
        m_summaries = std::move(*decoded);
        return;
    }
    qCInfo(AppLogger::storage, "month summaries at %s not usable, rebuilding them",
           qUtf8Printable(*m_filePath));
    // Rewritten at the next save even if no month changes.
    m_changed = true;
}

void MonthSummaryCache::saveIfChanged() {
    if (!m_changed || !m_filePath)
        return;
    // Cleared before the write: if the write fails, the next attempt comes only after another
    // change.
    m_changed = false;
    const QString& path = *m_filePath;
    cache_entries::replace(path.left(path.lastIndexOf(QLatin1Char('/'))), path,
                           encode(m_folderPath, m_summaries), "month summaries");
}

QByteArray MonthSummaryCache::encode(const QString& folderPath,
                                     const std::map<QString, MonthSummary>& summaries) {
    Writer out;
    // Only a reservation to avoid regrowth, not a limit. A UTF-16 unit needs at most 3 bytes in
    // UTF-8. Of the 128 bytes per month, two full stamps take 58 and three length fields 12,
    // leaving 58 for the key.
    qsizetype size = 64 + folderPath.size() * 3;
    for (const auto& [key, summary] : summaries)
        size += 128 + qsizetype(summary.runningIds.size()) * uuidBytes +
                (summary.records ? summary.records->bytes().size() : 0);
    out.reserve(size);
    out.bytes(magic, sizeof magic);
    out.integer<quint32>(formatVersion);
    out.text(folderPath);
    out.integer<quint32>(quint32(summaries.size()));
    for (const auto& [key, summary] : summaries) {
        out.text(key);
        out.stamp(summary.stamp.primary);
        out.stamp(summary.stamp.recovery);
        out.ids(summary.runningIds);
        // A summary without a filter is written with an empty one, because decode refuses the
        // whole file when a block does not give a filter.
        out.block(summary.records ? summary.records->bytes() : RecordIdFilter::of({}).bytes());
    }
    // Sealing comes last, since the checksum covers everything written before it.
    cache_entries::seal(out.result());
    return std::move(out.result());
}

std::optional<std::map<QString, MonthSummary>> MonthSummaryCache::decode(const QByteArray& bytes,
                                                                         const QString& folderPath) {
    if (bytes.size() < qsizetype(sizeof magic) + cache_entries::checksumBytes)
        return std::nullopt;
    const std::optional<QByteArrayView> body = cache_entries::unsealed(bytes);
    if (!body)
        return std::nullopt;

    Reader in(*body);
    // The order of these tests matters, as each one moves the reader past its field. A short file
    // gives empty or zero values, which end in a mismatch or in a failed reader caught further on.
    if (in.take(sizeof magic) != QByteArrayView(magic, sizeof magic) ||
        in.integer<quint32>() != formatVersion || in.text() != folderPath)
        return std::nullopt;
    std::map<QString, MonthSummary> summaries;
    const quint32 count = in.integer<quint32>();
    // The count is not trusted: a damaged one in the billions stops as soon as the bytes run out,
    // because the reader then stays failed.
    for (quint32 i = 0; i < count && !in.failed(); ++i) {
        const QString key = in.text();
        MonthSummary summary;
        summary.stamp.primary = in.stamp();
        summary.stamp.recovery = in.stamp();
        summary.runningIds = in.ids();
        std::optional<RecordIdFilter> records = RecordIdFilter::fromBytes(in.block());
        if (!records)
            return std::nullopt;
        summary.records = std::make_shared<const RecordIdFilter>(std::move(*records));
        summaries.emplace(key, std::move(summary));
    }
    // Leftover bytes mean the count and the content disagree, so they reject the file just as
    // missing bytes do.
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    return summaries;
}

} // namespace quorva
