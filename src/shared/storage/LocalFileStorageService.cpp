/*
 * Keeps each time record as its own JSON file in a year and month folder under a base folder, with
 * the record's images beside it and the tags in one file at the top. Paths are worked out anew
 * from the record and m_timeZone, and ownerOf compares the id inside a file before a record file
 * is replaced or removed. Two caches, a map by id and a latest-first list, are filled together by
 * one full scan on demand; until then range queries read just the month folders they span. Record
 * writes reach the disk first and the caches afterwards, so a failed write leaves the caches as
 * they were.
 */
#include "shared/storage/LocalFileStorageService.h"

#include "shared/models/TagsFile.h"
#include "shared/storage/FileStorageError.h"
#include "shared/storage/RecordImageFiles.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace quorva {

namespace {

const QString tagsFileName = QStringLiteral("tags.json");
const QString recordsFolderName = QStringLiteral("records");

// Carries Qt's parse error as a standard exception, so that one catch of std::exception handles a
// file that cannot be read and one that is not valid JSON alike.
class JsonSyntaxError : public std::runtime_error {
public:
    explicit JsonSyntaxError(const QJsonParseError& error)
        : std::runtime_error(
              QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset).toStdString()) {}
};

// Gives the top-level array or object as one value, which lets the fromJson functions of records
// and tags decide which shape they accept. Empty bytes count as a syntax error and throw.
QJsonValue parseJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonSyntaxError(error);
    if (document.isArray())
        return document.array();
    return document.object();
}

QByteArray encode(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted, so the output is pretty-printed with sorted keys.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Formats image names for the log: a.png and b.png give "[a.png, b.png]", no names give "[]".
QString listText(const QStringList& names) {
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Sorts by name so that the order of reading does not depend on how the file system happens to
// list a folder. `listed` tells an empty folder (true) from one that could not be listed (false),
// since both return no entries.
std::vector<StorageFiles::DirectoryEntry> sortedEntries(const QString& folder, bool& listed) {
    auto entries = StorageFiles::list(folder);
    listed = entries.has_value();
    if (!entries)
        return {};
    std::sort(entries->begin(), entries->end(),
              [](const StorageFiles::DirectoryEntry& a, const StorageFiles::DirectoryEntry& b) {
                  return a.name < b.name;
              });
    // The explicit move is needed: an optional's content is not moved implicitly on return, so
    // without it the whole vector would be copied.
    return std::move(*entries);
}

// The comparison is case-sensitive and looks at the last dot only: "a.json" passes, while
// "a.JSON", "a.json.tmp" and a bare ".json" (its dot is at position 0) do not.
bool hasJsonExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(name).mid(dot + 1) == QLatin1String("json");
}

} // namespace

// Settles the base folder without creating anything: folders are made by the first write that
// needs them. The time zone is part of the file layout, because folder and file names are derived
// with it; opening the same folder with another zone can make a record's expected path differ from
// where its file lies.
LocalFileStorageService::LocalFileStorageService(const std::optional<QString>& storageURL,
                                                 const QTimeZone& timeZone)
    : m_timeZone(timeZone) {
    if (storageURL) {
        // Taken as a plain path, in spite of the parameter's name: it is joined with folder names,
        // not parsed as a URL.
        m_baseURL = *storageURL;
    } else {
        m_baseURL = StorageFiles::join(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                       QStringLiteral("Quorva"));
    }
}

// The first two components become the two folder levels below records, the same two levels that
// loadAllRecordsFromDisk walks. value() gives an empty string for a missing component instead of
// failing on the index.
QString LocalFileStorageService::recordDirectoryURL(const TimeRecord& record) const {
    const QStringList components = record.directoryComponents(m_timeZone);
    return StorageFiles::join(
        StorageFiles::join(StorageFiles::join(m_baseURL, recordsFolderName), components.value(0)),
        components.value(1));
}

// The path depends on the record's current contents, not on where it was last stored, so a changed
// record may map to a new file. Two records can also map to the same path, which is why writers
// and removers ask ownerOf first.
QString LocalFileStorageService::recordFileURL(const TimeRecord& record) const {
    return StorageFiles::join(recordDirectoryURL(record), record.filename(m_timeZone));
}

// Joins the name as it is, without checking it; callers test it with isPlainFileName beforehand,
// and a new caller must do so too.
QString LocalFileStorageService::imagePath(const QString& filename, const TimeRecord& record) const {
    return StorageFiles::join(recordDirectoryURL(record), filename);
}

// An unacceptable name gives an empty URL. Whether the image exists is not checked, so a non-empty
// URL may still point to nothing.
QUrl LocalFileStorageService::imageURL(const QString& filename, const TimeRecord& record) const {
    if (!RecordImageFiles::isPlainFileName(filename))
        return {};
    return QUrl::fromLocalFile(imagePath(filename, record));
}

// Clears the list, the map and the flag together. The next call that needs the full set scans the
// disk again, and until then loadRecords goes back to reading month folders.
void LocalFileStorageService::invalidateCache() {
    m_recordsCache.clear();
    m_sortedRecordsCache.clear();
    m_cachePopulated = false;
    qCInfo(AppLogger::storage(), "invalidateCache: cache cleared");
}

// Turns a failure to create the folder into a FileStorageError, so that callers of the write
// methods can tell it from a failure to write the file itself.
void LocalFileStorageService::ensureDirectoryExists(const QString& path) {
    try {
        StorageFiles::ensureDirectoryExists(path);
    } catch (const std::exception& error) {
        throw FileStorageError::directoryCreationFailed(error);
    }
}

// ---- reads

void LocalFileStorageService::readRecordFolder(const QString& folder, QList<TimeRecord>& into) const {
    // Filled in by sortedEntries but not consulted: a folder that cannot be listed adds no
    // records, just like an empty one.
    bool listed = false;
    for (const auto& entry : sortedEntries(folder, listed)) {
        // Images share the folder with the records, so anything without the json extension is
        // passed over here.
        if (!hasJsonExtension(entry.name))
            continue;
        const QString path = StorageFiles::join(folder, entry.name);
        // The try is inside the loop so that one damaged or unreadable file is logged and skipped
        // while the other records of the month still load.
        try {
            into.append(TimeRecord::fromJson(parseJson(StorageFiles::readAll(path))));
        } catch (const std::exception& error) {
            qCCritical(AppLogger::storage(), "Could not decode record at %s: %s", qUtf8Printable(path),
                       qUtf8Printable(describe(error)));
        }
    }
}

// Walks records/<year>/<month> and reads every directory found at the second level, whatever its
// name. A missing records folder is the normal state before the first save and gives an empty
// list.
QList<TimeRecord> LocalFileStorageService::loadAllRecordsFromDisk() const {
    QList<TimeRecord> result;
    const QString records = StorageFiles::join(m_baseURL, recordsFolderName);
    if (!StorageFiles::itemExists(records))
        return result;
    bool listed = false;
    for (const auto& year : sortedEntries(records, listed)) {
        if (!year.isDirectory)
            continue;
        const QString yearPath = StorageFiles::join(records, year.name);
        for (const auto& month : sortedEntries(yearPath, listed)) {
            if (month.isDirectory)
                readRecordFolder(StorageFiles::join(yearPath, month.name), result);
        }
    }
    // updateCachesAfterWrite relies on this order when it looks for the place of a changed record.
    sortLatestFirst(result);
    return result;
}

QList<TimeRecord> LocalFileStorageService::loadRecordsFromDisk(const QDateTime& from,
                                                               const QDateTime& to) const {
    QList<TimeRecord> result;
    const QString records = StorageFiles::join(m_baseURL, recordsFolderName);
    if (!StorageFiles::itemExists(records) || !from.isValid() || !to.isValid())
        return result;
    // Month folders follow the service's time zone, so the bounds are converted before the month
    // is taken. With a zone one hour ahead of UTC, a start of 23:30 UTC on 31 January is 1
    // February, and the scan begins at month 02.
    const QDate first = from.toTimeZone(m_timeZone).date();
    const QDate last = to.toTimeZone(m_timeZone).date();
    int year = first.year();
    int month = first.month();
    // Steps through the months with both ends included: November 2023 to February 2024 visits
    // 2023/11, 2023/12, 2024/01 and 2024/02. When the end lies in an earlier month than the start,
    // the loop does not run at all.
    while (year < last.year() || (year == last.year() && month <= last.month())) {
        // The month is padded to two digits and the year is not, so March 2024 is looked up as
        // 2024/03.
        const QString folder = StorageFiles::join(StorageFiles::join(records, QString::number(year)),
                                                  QString::asprintf("%02d", month));
        if (StorageFiles::itemExists(folder)) {
            QList<TimeRecord> monthRecords;
            readRecordFolder(folder, monthRecords);
            for (const TimeRecord& record : monthRecords) {
                // The first and last month usually reach beyond the range, so each record is still
                // compared by its exact start. Both limits are included.
                if (record.startTime() >= from && record.startTime() <= to)
                    result.append(record);
            }
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    sortLatestFirst(result);
    return result;
}

// Reads everything once and then trusts memory until invalidateCache. Files changed on disk by
// other means are not noticed in between.
void LocalFileStorageService::ensureCachePopulated() {
    if (m_cachePopulated)
        return;
    m_sortedRecordsCache = loadAllRecordsFromDisk();
    m_recordsCache.clear();
    for (const TimeRecord& record : std::as_const(m_sortedRecordsCache)) {
        // When two files carry the same id, the map keeps the one that comes first in the
        // latest-first list, while the list keeps both.
        if (!m_recordsCache.contains(record.id()))
            m_recordsCache.insert(record.id(), record);
    }
    // Set last, so that a scan that throws leaves the cache marked as unfilled and the next call
    // tries again.
    m_cachePopulated = true;
}

// Answers from memory once the cache is filled and otherwise reads the months in the range. The
// disk path does not fill the cache: it holds just part of the records, and marking it as
// populated would hide the rest from loadAllRecords.
QList<TimeRecord> LocalFileStorageService::loadRecords(const QDateTime& from, const QDateTime& to) {
    if (m_cachePopulated) {
        QList<TimeRecord> result;
        for (const TimeRecord& record : std::as_const(m_sortedRecordsCache)) {
            if (record.startTime() >= from && record.startTime() <= to)
                result.append(record);
        }
        qCInfo(AppLogger::storage(), "loadRecords: %ld records from cache", long(result.size()));
        return result;
    }
    QList<TimeRecord> result = loadRecordsFromDisk(from, to);
    qCInfo(AppLogger::storage(), "loadRecords: %ld records loaded from disk for date range",
           long(result.size()));
    return result;
}

// Remembers the earlier state just so that the log line appears for the call that did the scan.
// The number logged counts distinct ids.
QList<TimeRecord> LocalFileStorageService::loadAllRecords() {
    const bool wasPopulated = m_cachePopulated;
    ensureCachePopulated();
    if (!wasPopulated)
        qCInfo(AppLogger::storage(), "loadAllRecords: cache populated with %ld records",
               long(m_recordsCache.size()));
    return m_sortedRecordsCache;
}

// Goes through all records rather than a date range, because a record still running may have
// started in any month. The first call therefore costs a full scan.
QList<TimeRecord> LocalFileStorageService::loadRunningRecords() {
    QList<TimeRecord> running;
    for (const TimeRecord& record : loadAllRecords()) {
        if (record.isRunning())
            running.append(record);
    }
    qCInfo(AppLogger::storage(), "loadRunningRecords: %ld running", long(running.size()));
    return running;
}

QList<Tag> LocalFileStorageService::loadTags() {
    const QString path = StorageFiles::join(m_baseURL, tagsFileName);
    // A missing file means no tags yet and is not an error. A file that exists but cannot be read
    // or decoded throws instead, which keeps mutateTags from mistaking it for an empty list and
    // writing over it.
    if (!StorageFiles::itemExists(path)) {
        qCInfo(AppLogger::storage(), "loadTags: no tags file, returning empty");
        return {};
    }
    QByteArray bytes;
    try {
        bytes = StorageFiles::readAll(path);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "loadTags: read failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileReadFailed(error);
    }
    QList<Tag> tags;
    try {
        tags = TagsFile::fromJson(parseJson(bytes)).tags();
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "loadTags: decoding failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::decodingFailed(error);
    }
    qCInfo(AppLogger::storage(), "loadTags: loaded %ld tags", long(tags.size()));
    return tags;
}

// ---- tag writes

void LocalFileStorageService::saveTags(const QList<Tag>& tags) {
    // Needed for the first save into a new location, where the base folder does not exist yet.
    ensureDirectoryExists(m_baseURL);
    const QByteArray bytes = encode(TagsFile(tags).toJson());
    try {
        StorageFiles::writeAtomically(StorageFiles::join(m_baseURL, tagsFileName), bytes);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "saveTags: write failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileWriteFailed(error);
    }
    qCInfo(AppLogger::storage(), "saveTags: saved %ld tags", long(tags.size()));
}

// The tags are loaded and transformed before saveTags begins, so an exception from either step
// leaves the file as it was.
void LocalFileStorageService::mutateTags(const TagsTransform& transform) {
    saveTags(transform(loadTags()));
}

// ---- record writes

LocalFileStorageService::FileOwner LocalFileStorageService::ownerOf(const QString& path, const QUuid& id) {
    // Tested before reading, so that a path with no file is told apart from a file that is there
    // but cannot be read; the latter ends up as Other.
    if (!StorageFiles::itemExists(path))
        return FileOwner::Missing;
    // Only the identifier decides; a file that does not name one belongs to no record we could
    // vouch for, so it counts as another's.
    try {
        const QJsonValue json = parseJson(StorageFiles::readAll(path));
        // A top-level array or an object without an id does not throw here: toObject and value
        // give empty results, so the text handed to the parser is empty.
        const auto stored = UuidText::parse(json.toObject().value(QStringLiteral("id")).toString());
        return stored && *stored == id ? FileOwner::ThisRecord : FileOwner::Other;
    } catch (const std::exception&) {
        // A file that cannot be read or parsed counts as another's as well, so the callers neither
        // overwrite nor remove it.
        return FileOwner::Other;
    }
}

void LocalFileStorageService::updateCachesAfterWrite(const TimeRecord& record) {
    // Must be asked before the insert below, after which the id is present in every case.
    const bool isNew = !m_recordsCache.contains(record.id());
    m_recordsCache.insert(record.id(), record);
    // The old entry is taken out rather than replaced in place, because a changed start time may
    // give the record another position.
    if (!isNew)
        m_sortedRecordsCache.removeIf([&](const TimeRecord& cached) { return cached.id() == record.id(); });
    // Finds the first record that started earlier and inserts before it. With starts at 12:00,
    // 10:00 and 08:00, a new 10:00 record goes between the existing 10:00 and 08:00. If none is
    // earlier, or the list is empty, the position is the end and the record is appended.
    const auto position =
        std::find_if(m_sortedRecordsCache.begin(), m_sortedRecordsCache.end(),
                     [&](const TimeRecord& cached) { return cached.startTime() < record.startTime(); });
    m_sortedRecordsCache.insert(position, record);
}

// Writes to the path given by the record's present values and does not look for a file it had
// under an earlier name; moving a record is updateRecord's work.
void LocalFileStorageService::saveRecord(const TimeRecord& record) {
    ensureDirectoryExists(recordDirectoryURL(record));
    const QString path = recordFileURL(record);
    try {
        // Thrown inside the try on purpose: a path taken by another record is logged and reported
        // as fileWriteFailed, the same way as a failing disk. Without the check, two records
        // sharing a name would overwrite each other.
        if (ownerOf(path, record.id()) == FileOwner::Other)
            throw std::system_error(EEXIST, std::generic_category(),
                                    ("Another record's file is at " + path).toStdString());
        StorageFiles::writeAtomically(path, encode(record.toJson()));
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "saveRecord: write failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileWriteFailed(error);
    }
    // Reached only after the file was written. If the cache has not been filled yet, the entry
    // added here is replaced by the later full scan, which reads the new file.
    updateCachesAfterWrite(record);
    qCInfo(AppLogger::storage(), "saveRecord: %s saved to %s", qUtf8Printable(UuidText::format(record.id())),
           qUtf8Printable(record.filename(m_timeZone)));
}

// Writes the new file before removing the old one, so an interruption in between leaves two files
// for the record rather than none. A record not known to the cache is simply written as new.
void LocalFileStorageService::updateRecord(const TimeRecord& record) {
    const QString id = UuidText::format(record.id());
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: ENTER - record=%s, images=%s",
           qUtf8Printable(id), qUtf8Printable(listText(record.images())));
    // The previous version of the record is known only from the cache, and without it the old file
    // could not be found and would stay behind after a change of name.
    ensureCachePopulated();

    const auto stored = m_recordsCache.constFind(record.id());
    const bool existing = stored != m_recordsCache.constEnd();
    // The old path and name are copied out now, because updateCachesAfterWrite later replaces the
    // stored record they are derived from.
    const QString oldPath = existing ? recordFileURL(*stored) : QString();
    const QString oldName = existing ? stored->filename(m_timeZone) : QString();
    // True when the update gives the record a different file name. With an unchanged name there is
    // no old file to remove, and a record without a stored version never counts as changed.
    const bool dateChanged = existing && oldName != record.filename(m_timeZone);
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: existingRecord=%d, dateChanged=%d",
           int(existing), int(dateChanged));
    if (existing)
        qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: existing images=%s",
               qUtf8Printable(listText(stored->images())));

    ensureDirectoryExists(recordDirectoryURL(record));
    const QString newPath = recordFileURL(record);
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: newFileURL=%s", qUtf8Printable(newPath));

    const QByteArray bytes = encode(record.toJson());
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: encoded JSON size=%ld bytes",
           long(bytes.size()));
    try {
        // Guards the target of a move too: if the new name already belongs to another record, the
        // update stops here with the old file and the caches untouched.
        if (ownerOf(newPath, record.id()) == FileOwner::Other)
            throw std::system_error(EEXIST, std::generic_category(),
                                    ("Another record's file is at " + newPath).toStdString());
        StorageFiles::writeAtomically(newPath, bytes);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "[FileStorage] updateRecord: write failed - %s",
                   qUtf8Printable(describe(error)));
        throw FileStorageError::fileWriteFailed(error);
    }
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: JSON written successfully");
    try {
        const QByteArray verified = StorageFiles::readAll(newPath);
        qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: verified file size=%ld bytes",
               long(verified.size()));
    } catch (const std::exception&) {
        // The write itself succeeded; the read-back is only a diagnostic.
    }

    // Ownership is checked again at the old path, because the cache only says what was stored
    // there when it was filled or last written.
    if (dateChanged) {
        // The old name may meanwhile hold another record that started in that second.
        switch (ownerOf(oldPath, record.id())) {
        case FileOwner::ThisRecord:
            StorageFiles::removeFile(oldPath);
            qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: moved from %s to %s",
                   qUtf8Printable(oldName), qUtf8Printable(record.filename(m_timeZone)));
            break;
        case FileOwner::Other:
            qCCritical(AppLogger::storage(),
                       "[FileStorage] updateRecord: %s holds another record, left in place",
                       qUtf8Printable(oldPath));
            break;
        case FileOwner::Missing:
            break;
        }
    }

    updateCachesAfterWrite(record);
    // Looked up again because the insert may have invalidated the earlier iterator `stored`. The
    // record was just inserted, so the lookup finds it.
    const auto cached = m_recordsCache.constFind(record.id());
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: cache updated, images in cache=%s",
           qUtf8Printable(listText(cached->images())));
    qCInfo(AppLogger::storage(), "[FileStorage] updateRecord: EXIT");
}

// Images go first, while the record that names them still exists: if one cannot be removed, the
// exception leaves the JSON file in place and the deletion can be repeated. They are also gone
// when the call then ends in fileNotFound because the record has no file of its own here.
void LocalFileStorageService::deleteRecord(const TimeRecord& record) {
    for (const QString& image : record.images())
        deleteImage(image, record);

    const QString path = recordFileURL(record);
    switch (ownerOf(path, record.id())) {
    case FileOwner::Missing:
        // The usual case behind the storage facade: a record written since the move to month
        // documents never had a file of its own here. The caller decides whether that matters.
        qCInfo(AppLogger::storage(), "deleteRecord: no file %s", qUtf8Printable(path));
        // Thrown before the caches are touched, so an entry for this record stays in memory; the
        // same holds for the case below.
        throw FileStorageError::fileNotFound(path);
    case FileOwner::Other:
        // Another record started in the same second: its file is not ours to remove.
        qCInfo(AppLogger::storage(), "deleteRecord: %s holds another record, left in place",
               qUtf8Printable(path));
        throw FileStorageError::fileNotFound(path);
    case FileOwner::ThisRecord:
        break;
    }
    try {
        StorageFiles::removeFile(path);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "deleteRecord: failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileWriteFailed(error);
    }
    // The map and the list are changed together, and only once the file is gone, so that neither
    // shows a record the other lacks.
    m_recordsCache.remove(record.id());
    m_sortedRecordsCache.removeIf([&](const TimeRecord& cached) { return cached.id() == record.id(); });
    qCInfo(AppLogger::storage(), "deleteRecord: %s deleted", qUtf8Printable(UuidText::format(record.id())));
}

// ---- images

void LocalFileStorageService::saveImage(const QByteArray& data, const TimeRecord& record,
                                        const QString& filename) {
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: ENTER - record=%s, filename=%s, dataSize=%ld",
           qUtf8Printable(UuidText::format(record.id())), qUtf8Printable(filename), long(data.size()));
    // The name is joined to the month folder as given, so it must be a bare file name; one with
    // path parts could lead to another folder. It is checked before any folder is created.
    if (!RecordImageFiles::isPlainFileName(filename)) {
        // Built as a value and not thrown: it only gives the storage error a cause and a message,
        // in the same form as a failed write would.
        const std::system_error error(EINVAL, std::generic_category(),
                                      ("Not a file name: " + filename).toStdString());
        qCCritical(AppLogger::storage(), "[FileStorage] saveImage: FAILED - %s", error.what());
        throw FileStorageError::imageWriteFailed(error);
    }
    const QString folder = recordDirectoryURL(record);
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: directory=%s", qUtf8Printable(folder));
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: calling ensureDirectoryExists");
    ensureDirectoryExists(folder);
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: directory exists/created");
    const QString path = StorageFiles::join(folder, filename);
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: fileURL=%s", qUtf8Printable(path));
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: writing %ld bytes to disk", long(data.size()));
    try {
        StorageFiles::writeAtomically(path, data);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "[FileStorage] saveImage: FAILED - %s", error.what());
        qCCritical(AppLogger::storage(), "[FileStorage] saveImage: error localizedDescription - %s",
                   error.what());
        throw FileStorageError::imageWriteFailed(error);
    }
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: write completed successfully");
    // Read back for the log alone. A missing stamp does not fail the call, since the write has
    // already returned without an error.
    const auto stamp = StorageFiles::stamp(path);
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: file exists after write=%d",
           int(stamp.has_value()));
    // The size is logged only for a stamp that exists and reports itself as examinable.
    if (stamp && stamp->isExaminable())
        qCInfo(AppLogger::storage(), "[FileStorage] saveImage: file size on disk=%ld bytes",
               long(stamp->size));
    qCInfo(AppLogger::storage(), "[FileStorage] saveImage: EXIT");
}

// An unacceptable name and a missing file both give imageNotFound, so the caller has one case to
// handle for an image that cannot be had. A file that exists but fails to read gives
// fileReadFailed.
QByteArray LocalFileStorageService::loadImage(const QString& filename, const TimeRecord& record) {
    if (!RecordImageFiles::isPlainFileName(filename)) {
        qCCritical(AppLogger::storage(), "loadImage: not a file name %s", qUtf8Printable(filename));
        throw FileStorageError::imageNotFound(filename);
    }
    const QString path = imagePath(filename, record);
    if (!StorageFiles::itemExists(path)) {
        qCCritical(AppLogger::storage(), "loadImage: not found %s", qUtf8Printable(filename));
        throw FileStorageError::imageNotFound(filename);
    }
    QByteArray bytes;
    try {
        bytes = StorageFiles::readAll(path);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "loadImage: failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileReadFailed(error);
    }
    qCInfo(AppLogger::storage(), "loadImage: %s (%ld bytes)", qUtf8Printable(filename), long(bytes.size()));
    return bytes;
}

// Does nothing for an unacceptable name or a file already gone, which lets deleteRecord work
// through its images and be repeated after a partial failure. Only a removal that fails throws.
void LocalFileStorageService::deleteImage(const QString& filename, const TimeRecord& record) {
    if (!RecordImageFiles::isPlainFileName(filename)) {
        qCCritical(AppLogger::storage(), "deleteImage: not a file name %s, skipped",
                   qUtf8Printable(filename));
        return;
    }
    const QString path = imagePath(filename, record);
    if (!StorageFiles::itemExists(path))
        return;
    try {
        StorageFiles::removeFile(path);
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage(), "deleteImage: failed - %s", qUtf8Printable(describe(error)));
        throw FileStorageError::fileWriteFailed(error);
    }
    qCInfo(AppLogger::storage(), "deleteImage: %s", qUtf8Printable(filename));
}

} // namespace quorva
