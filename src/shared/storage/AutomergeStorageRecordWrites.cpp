// The write side of AutomergeStorageService: record upserts, batched saves and deletes under the
// folder lock, and the index refresh that runs before updates and deletes.

#include "shared/storage/AutomergeStorageService.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/FreedMemory.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"
#include "shared/utilities/ZoneDates.h"

#include "automerge/worker_threads.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quorva {

namespace {

// Every root key naming the record, in any letter case: a copy written elsewhere under a lower-case
// key is the same record and must go when the record moves or is deleted.
std::vector<std::string> keysOfRecord(const automerge::Document& document, const QUuid& id) {
    const std::string canonical = keyOf(id);
    const auto sameIgnoringCase = [&](const std::string& key) {
        return key.size() == canonical.size() &&
               std::equal(key.begin(), key.end(), canonical.begin(), [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
               });
    };
    std::vector<std::string> keys;
    for (const std::string& key : document.keys(automerge::ROOT)) {
        if (sameIgnoringCase(key))
            keys.push_back(key);
    }
    return keys;
}

QStringList sorted(const QSet<QString>& keys) {
    QStringList list(keys.begin(), keys.end());
    std::sort(list.begin(), list.end());
    return list;
}

bool hasLowerCase(const std::string& key) {
    return std::any_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The root keys not in the canonical upper case, read once per write: looking for a record's other
// keys among all of a month's keys for every record would make a large write quadratic. Such keys
// are rare (another program wrote them), so the list is nearly always empty.
class NonCanonicalKeys {
public:
    explicit NonCanonicalKeys(const automerge::Document& document) {
        for (const std::string& key : document.keys(automerge::ROOT)) {
            if (hasLowerCase(key))
                m_keys.push_back(key);
        }
    }

    // Removes from the document every key naming the record other than its canonical one.
    void removeOtherKeysOf(automerge::Document& document, const QUuid& id) {
        if (m_keys.empty())
            return;
        const std::string canonical = keyOf(id);
        const auto namesRecord = [&](const std::string& key) {
            return key.size() == canonical.size() &&
                   std::equal(key.begin(), key.end(), canonical.begin(), [](char a, char b) {
                       return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
                   });
        };
        const auto others = std::stable_partition(m_keys.begin(), m_keys.end(),
                                                  [&](const std::string& key) { return !namesRecord(key); });
        for (auto key = others; key != m_keys.end(); ++key)
            document.remove(automerge::ROOT, *key);
        m_keys.erase(others, m_keys.end());
    }

private:
    std::vector<std::string> m_keys;
};

// Creates the record under its canonical key, or updates the entry already there.
void putRecord(const SharedDocument& document, const TimeRecord& record) {
    const std::string key = keyOf(record.id());
    std::optional<automerge::Value> entry;
    try {
        entry = document->get(automerge::ROOT, key);
    } catch (const std::exception&) {
        entry.reset();
    }
    if (entry && entry->isObject() && entry->objType() == automerge::ObjType::Map)
        AutomergeTimeRecord(document, entry->objId(), record.id()).update(record);
    else
        AutomergeTimeRecord::create(document, automerge::ROOT, record);
}

// Puts the records into the month's document, under their canonical keys only.
void putRecords(const SharedDocument& document, std::span<const TimeRecord* const> records) {
    NonCanonicalKeys otherKeys(*document);
    // A new record is a map, its six fields, its list of images and map of metadata, and their
    // entries.
    size_t edits = 0;
    for (const TimeRecord* record : records)
        edits += 9 + size_t(record->images().size() + record->metadata().size());
    document->reserveEdits(edits);
    for (const TimeRecord* record : records) {
        putRecord(document, *record);
        otherKeys.removeOtherKeysOf(*document, record->id());
    }
}

struct MonthBatch {
    YearMonth month;
    std::vector<const TimeRecord*> records;
    // Whether it begins a grouping: its records may repeat those of the batches before it.
    bool startsGrouping = false;
};

// The records grouped by their month, months in the order they first appear, each group cut into
// writes of at most maxRecords. Grouping reorders records of different months, which matters only
// for a record listed twice: its second appearance starts a grouping of its own, written after the
// first, so that the later copy is the one that stays.
template <typename MonthOf>
std::vector<MonthBatch> monthBatches(const QList<TimeRecord>& records, const MonthOf& monthOf,
                                     qsizetype maxRecords) {
    std::vector<MonthBatch> batches;
    std::map<YearMonth, size_t> openBatches;
    QSet<QUuid> grouped;
    grouped.reserve(records.size());
    bool newGrouping = true;
    for (const TimeRecord& record : records) {
        if (grouped.contains(record.id())) {
            openBatches.clear();
            grouped.clear();
            newGrouping = true;
        }
        grouped.insert(record.id());
        const YearMonth month = monthOf(record);
        auto open = openBatches.find(month);
        if (open == openBatches.end() || batches[open->second].records.size() >= size_t(maxRecords)) {
            batches.push_back({month, {}, std::exchange(newGrouping, false)});
            open = openBatches.insert_or_assign(month, batches.size() - 1).first;
        }
        batches[open->second].records.push_back(&record);
    }
    return batches;
}

} // namespace

void AutomergeStorageService::saveRecord(const TimeRecord& record) {
    upsertRecord(record, false);
    qCInfo(AppLogger::storage, "saveRecord: %s", qUtf8Printable(UuidText::format(record.id())));
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

void AutomergeStorageService::updateRecord(const TimeRecord& record) {
    upsertRecord(record, true);
    qCInfo(AppLogger::storage, "updateRecord: %s", qUtf8Printable(UuidText::format(record.id())));
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

void AutomergeStorageService::monthChangeFailed(YearMonth month, const SharedDocument& document,
                                                std::size_t changesBefore) {
    const std::exception_ptr failure = std::current_exception();
    if (const std::optional<QString> reason = AutomergeStorageError::outOfRoom(failure)) {
        m_months.keepUnwritten(month, document);
        noteKeptForWantOfRoom(*reason);
        throw AutomergeStorageError::notSavedYet(*reason);
    }
    m_months.changeNotWritten(month, *document, changesBefore);
    std::rethrow_exception(failure);
}

void AutomergeStorageService::upsertRecord(const TimeRecord& record, bool refreshIndex) {
    requireDataFolder();
    const YearMonth month = monthOf(record);

    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        if (refreshIndex) {
            refreshIndexLocked();
            if (monthsHolding(record.id()).isEmpty())
                refuseWhileAMonthIsUnreadable();
        }

        const TimeRecord* const written = &record;
        writeRecordsIntoMonth({&written, 1}, month);
        removeFromOtherMonths(record, month);
    });
    m_summaries.saveIfChanged();
}

void AutomergeStorageService::refuseWhileAMonthIsUnreadable() {
    QStringList unreadable;
    for (const auto& [key, state] : m_months.monthStates()) {
        if (state.primaryFailure)
            unreadable.append(key);
    }
    if (!unreadable.isEmpty())
        throw AutomergeStorageError::recordMayBeInUnreadableMonth(unreadable);
}

std::optional<TimeRecord> AutomergeStorageService::endRunningRecord(const TimeRecord& record,
                                                                    const QDateTime& end) {
    requireDataFolder();
    const QString id = UuidText::format(record.id());
    std::optional<TimeRecord> ended;
    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        refreshIndexLocked();
        const QSet<QString> holding = monthsHolding(record.id());
        if (holding.isEmpty()) {
            refuseWhileAMonthIsUnreadable();
            qCInfo(AppLogger::storage, "endRunningRecord: %s is gone, not ended", qUtf8Printable(id));
            return;
        }
        // Every stored copy, read before anything is written: one that has ended settles it.
        struct Copy {
            YearMonth month;
            SharedDocument document;
            automerge::ObjId map;
        };
        std::vector<Copy> copies;
        for (const QString& key : sorted(holding)) {
            const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
            const SharedDocument document = month ? m_months.workingDocument(*month, true) : SharedDocument();
            if (!document)
                continue;
            for (const std::string& recordKey : keysOfRecord(*document, record.id())) {
                std::optional<automerge::Value> entry;
                try {
                    entry = document->get(automerge::ROOT, recordKey);
                } catch (const std::exception&) {
                    entry.reset();
                }
                if (!entry || !entry->isObject() || entry->objType() != automerge::ObjType::Map)
                    continue;
                if (AutomergeTimeRecord(document, entry->objId(), record.id()).endTime()) {
                    qCInfo(AppLogger::storage, "endRunningRecord: %s had already ended, its end kept",
                           qUtf8Printable(id));
                    return;
                }
                copies.push_back({*month, document, entry->objId()});
            }
        }
        // Only the end is written: the stored record has the latest edits, which the caller's copy may
        // not, and writing that copy whole would undo them.
        for (const Copy& copy : copies) {
            const std::size_t before = copy.document->changeCount();
            try {
                const AutomergeTimeRecord view(copy.document, copy.map, record.id());
                view.setEndTime(end);
                if (!ended)
                    ended = view.asTimeRecord();
                m_months.saveRecordDocument(copy.document, copy.month);
            } catch (...) {
                monthChangeFailed(copy.month, copy.document, before);
            }
        }
    });
    m_summaries.saveIfChanged();
    if (ended)
        qCInfo(AppLogger::storage, "endRunningRecord: %s", qUtf8Printable(id));
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
    return ended;
}

// One saveRecords call: the records grouped into month batches, written a few months at a time, each
// group under one hold of the folder lock.
class AutomergeStorageService::RecordsSave {
public:
    RecordsSave(AutomergeStorageService& storage, const QList<TimeRecord>& records,
                const SaveProgress& progress);

    // Writes every batch in order; on failure the months written so far stay written.
    void run();

private:
    // What the worker threads made of the months written together, by position among them.
    struct Filled {
        std::vector<std::optional<MonthDocumentCache::EncodedDocument>> encoded;
        std::vector<std::exception_ptr> failures;
    };

    bool storedNowhere(const MonthBatch& batch);
    // Whether every record is new to the folder and listed once, as an import's are.
    bool everyRecordNew();
    // How many batches from `first` on may be written together, and whether they are fresh.
    std::pair<size_t, bool> togetherFrom(size_t first);
    // Writes batches[first, first + count) and returns how many of them it wrote.
    size_t writeTogether(size_t first, size_t count, bool fresh);
    // The documents of batches[first, first + count), or of as many of them as could be read.
    std::vector<SharedDocument> loadDocuments(size_t first, size_t count);
    Filled fillAndWriteBeside(size_t first, const std::vector<SharedDocument>& documents);
    void putInPlace(const MonthBatch& batch, SharedDocument& document,
                    MonthDocumentCache::EncodedDocument&& encoded);
    void noteStored(const MonthBatch& batch, bool fresh);
    void finish();

    AutomergeStorageService& m_storage;
    const SaveProgress& m_progress;
    std::vector<MonthBatch> m_batches;
    // Each month's document is needed only for its own write.
    QStringList m_cachedBefore;
    // Whether every record is new to the folder and listed once: then no record is looked up again
    // once written, and the months written are kept by their summaries alone, as they would be after
    // the save. Settled under the lock of the first write.
    std::optional<bool> m_allNew;
    // The documents of the months so kept, freed by the next months' threads before they fill theirs
    // (which then reuse that memory rather than fault in more), or after the save.
    std::vector<SharedDocument> m_written;
    qsizetype m_stored = 0;
};

AutomergeStorageService::RecordsSave::RecordsSave(AutomergeStorageService& storage,
                                                  const QList<TimeRecord>& records,
                                                  const SaveProgress& progress)
    : m_storage(storage), m_progress(progress) {
    // The system zone is looked up once: each lookup reads the zone's file again. Its offset is looked
    // up once per span between two transitions: years of records would otherwise convert each start.
    ZoneDates zone(m_storage.timeZone());
    m_batches = monthBatches(
        records,
        [&zone](const TimeRecord& record) {
            const QDate day = zone.dateOf(record.startTime());
            return YearMonth{day.year(), day.month()};
        },
        maxRecordsPerWrite);
    m_cachedBefore = m_storage.m_months.cachedMonthKeys();
}

void AutomergeStorageService::RecordsSave::run() {
    try {
        // Each month's filling and encoding frees what the next one allocates again.
        const FreedMemoryKeptForReuse reuse;
        for (size_t next = 0; next < m_batches.size();) {
            StorageFileLock::withExclusiveLock(m_storage.m_layout.basePath(), [&] {
                if (!m_allNew)
                    m_allNew = everyRecordNew();
                const auto [count, fresh] = togetherFrom(next);
                next += writeTogether(next, count, fresh);
            });
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool AutomergeStorageService::RecordsSave::storedNowhere(const MonthBatch& batch) {
    return std::all_of(batch.records.begin(), batch.records.end(), [&](const TimeRecord* record) {
        return m_storage.monthsHolding(record->id()).isEmpty();
    });
}

bool AutomergeStorageService::RecordsSave::everyRecordNew() {
    return std::none_of(m_batches.begin() + 1, m_batches.end(),
                        [](const MonthBatch& batch) { return batch.startsGrouping; }) &&
           std::all_of(m_batches.begin(), m_batches.end(),
                       [this](const MonthBatch& batch) { return storedNowhere(batch); });
}

// Each of another month and of one grouping (no record comes twice), and none with a record that is
// stored anywhere, so that no batch's removal of older copies touches a month written beside it. A
// single batch that is not such goes alone, and is not fresh.
std::pair<size_t, bool> AutomergeStorageService::RecordsSave::togetherFrom(size_t first) {
    std::set<YearMonth> months;
    size_t count = 0;
    for (size_t i = first; i < m_batches.size() && count < monthsWrittenTogether; ++i, ++count) {
        if (!months.insert(m_batches[i].month).second || (i > first && m_batches[i].startsGrouping))
            break;
        if (!*m_allNew && !storedNowhere(m_batches[i]))
            break;
    }
    return {std::max<size_t>(count, 1), count > 0};
}

// Each month's document is filled, encoded and written beside its file together with the others,
// then each is put in place one after the other in order; the progress counts each once it is on
// disk.
size_t AutomergeStorageService::RecordsSave::writeTogether(size_t first, size_t count, bool fresh) {
    std::vector<SharedDocument> documents = loadDocuments(first, count);
    count = documents.size();
    std::vector<std::size_t> before;
    for (const SharedDocument& document : documents)
        before.push_back(document->changeCount());
    Filled filled = fillAndWriteBeside(first, documents);
    for (size_t i = 0; i < count; ++i) {
        const MonthBatch& batch = m_batches[first + i];
        try {
            if (filled.failures[i])
                std::rethrow_exception(filled.failures[i]);
            putInPlace(batch, documents[i], std::move(*filled.encoded[i]));
        } catch (...) {
            // This month and the ones after it hold changes that were never written.
            for (size_t unwritten = i; unwritten < count; ++unwritten)
                m_storage.m_months.changeNotWritten(m_batches[first + unwritten].month, *documents[unwritten],
                                                    before[unwritten]);
            throw;
        }
        noteStored(batch, fresh);
    }
    return count;
}

std::vector<SharedDocument> AutomergeStorageService::RecordsSave::loadDocuments(size_t first, size_t count) {
    std::vector<SharedDocument> documents;
    for (size_t i = first; i < first + count; ++i) {
        try {
            documents.push_back(m_storage.m_months.loadRecordDocument(m_batches[i].month, true));
        } catch (...) {
            // The months before it are written first; the next round fails on this one.
            if (documents.empty())
                throw;
            break;
        }
    }
    return documents;
}

AutomergeStorageService::RecordsSave::Filled
AutomergeStorageService::RecordsSave::fillAndWriteBeside(size_t first,
                                                         const std::vector<SharedDocument>& documents) {
    const size_t count = documents.size();
    Filled filled{std::vector<std::optional<MonthDocumentCache::EncodedDocument>>(count),
                  std::vector<std::exception_ptr>(count)};
    std::vector<SharedDocument> letGo = std::exchange(m_written, {});
    automerge::runOnWorkerThreads(std::max(count, letGo.size()), [&](size_t i) {
        if (i < letGo.size())
            letGo[i].reset();
        if (i >= count)
            return;
        try {
            putRecords(documents[i], m_batches[first + i].records);
            filled.encoded[i] = m_storage.m_months.encodeRecordDocument(*documents[i]);
            m_storage.m_months.writeBeside(m_batches[first + i].month, *filled.encoded[i]);
        } catch (...) {
            filled.failures[i] = std::current_exception();
        }
    });
    return filled;
}

// A month new to the memory of an all-new save is kept by its summary alone; its document is let go
// by the next months' threads.
void AutomergeStorageService::RecordsSave::putInPlace(const MonthBatch& batch, SharedDocument& document,
                                                      MonthDocumentCache::EncodedDocument&& encoded) {
    const bool keepSummary = *m_allNew && !m_cachedBefore.contains(DataFolderLayout::monthKey(batch.month));
    m_storage.m_months.saveRecordDocument(document, batch.month, std::move(encoded),
                                          keepSummary ? MonthDocumentCache::Keep::summary
                                                      : MonthDocumentCache::Keep::document);
    if (keepSummary)
        m_written.push_back(std::move(document));
}

void AutomergeStorageService::RecordsSave::noteStored(const MonthBatch& batch, bool fresh) {
    m_stored += qsizetype(batch.records.size());
    if (m_progress)
        m_progress(m_stored);
    // Records known to be stored nowhere else have no older copies to remove.
    if (!fresh) {
        for (const TimeRecord* record : batch.records)
            m_storage.removeFromOtherMonths(*record, batch.month);
    }
    qCInfo(AppLogger::storage, "saveRecords: %d records into %s", int(batch.records.size()),
           qUtf8Printable(DataFolderLayout::monthKey(batch.month)));
}

// Also after a failure: the months written so far are summarised, so that the next start need not
// read them, and no document stays in memory that was not there before.
void AutomergeStorageService::RecordsSave::finish() {
    m_storage.m_summaries.saveIfChanged();
    freeInBackground(std::move(m_written));
    m_storage.m_months.releaseDocumentsExcept(m_cachedBefore);
}

void AutomergeStorageService::saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) {
    if (records.isEmpty())
        return;
    requireDataFolder();
    RecordsSave(*this, records, progress).run();
    // The disk took the records: what it refused before (the tags they name, say) goes with them.
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

void AutomergeStorageService::writeRecordsIntoMonth(std::span<const TimeRecord* const> records,
                                                    YearMonth month) {
    const SharedDocument document = m_months.loadRecordDocument(month, true);
    const std::size_t before = document->changeCount();
    try {
        putRecords(document, records);
        m_months.saveRecordDocument(document, month);
    } catch (...) {
        monthChangeFailed(month, document, before);
    }
}

void AutomergeStorageService::removeFromOtherMonths(const TimeRecord& record, YearMonth recordMonth) {
    QSet<QString> otherMonths = monthsHolding(record.id());
    otherMonths.remove(DataFolderLayout::monthKey(recordMonth));
    for (const QString& other : sorted(otherMonths))
        removeFromOtherMonth(record, other, recordMonth);
}

void AutomergeStorageService::removeFromOtherMonth(const TimeRecord& record, const QString& otherMonthKey,
                                                   YearMonth recordMonth) {
    const std::optional<YearMonth> other = DataFolderLayout::parseMonthKey(otherMonthKey);
    if (!other)
        return;
    const QString id = UuidText::format(record.id());
    m_images.moveImageFiles(record.images(), *other, recordMonth);

    QString failure;
    if (const SharedDocument document = m_months.workingDocument(*other, true)) {
        const std::size_t before = document->changeCount();
        try {
            const std::vector<std::string> keys = keysOfRecord(*document, record.id());
            if (keys.empty()) {
                qCCritical(AppLogger::storage, "upsertRecord: %s not found in %s, nothing removed",
                           qUtf8Printable(id), qUtf8Printable(otherMonthKey));
                return;
            }
            for (const std::string& key : keys)
                document->remove(automerge::ROOT, key);
            m_months.saveRecordDocument(document, *other);
            return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        m_months.changeNotWritten(*other, *document, before);
    } else {
        failure = QString::fromUtf8(
            AutomergeStorageError::monthUnreadable(
                otherMonthKey, QUrl::fromLocalFile(m_layout.recordDocumentPath(other->year, other->month)),
                QUrl::fromLocalFile(m_layout.recoveryDocumentPath(other->year, other->month)))
                .what());
        m_months.forget(DataFolderLayout::monthKey(*other));
    }
    qCCritical(AppLogger::storage, "upsertRecord: %s not removed from %s - %s", qUtf8Printable(id),
               qUtf8Printable(otherMonthKey), qUtf8Printable(failure));
}

void AutomergeStorageService::deleteRecord(const TimeRecord& record) {
    requireDataFolder();
    const YearMonth ownMonth = monthOf(record);
    const QString id = UuidText::format(record.id());

    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        refreshIndexLocked();
        // The start month and every month the index lists: a copy left behind by a failed move would
        // otherwise bring the record back, even as a running timer.
        QSet<QString> chosen = monthsHolding(record.id());
        chosen.insert(DataFolderLayout::monthKey(ownMonth));
        // Every month is read and checked before the first write, so that a refusal leaves all of
        // them as they were; only months that hold the record are written.
        std::vector<std::pair<YearMonth, SharedDocument>> edits;
        for (const QString& key : sorted(chosen)) {
            const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
            if (!month)
                continue;
            const SharedDocument read = m_months.workingDocument(*month, true);
            const bool holdsRecord = read && !keysOfRecord(*read, record.id()).empty();
            const MonthState* state = m_months.state(key);
            if (state && state->primaryFailure && !holdsRecord)
                throw AutomergeStorageError::recordInUnreadableMonth(
                    key, QUrl::fromLocalFile(m_layout.recordDocumentPath(month->year, month->month)));
            if (holdsRecord)
                edits.emplace_back(*month, read);
        }
        for (const auto& [month, document] : edits) {
            const std::size_t before = document->changeCount();
            try {
                for (const std::string& recordKey : keysOfRecord(*document, record.id()))
                    document->remove(automerge::ROOT, recordKey);
                m_months.saveRecordDocument(document, month);
            } catch (...) {
                monthChangeFailed(month, document, before);
            }
            m_images.removeImageFiles(record.images(), month, "deleteRecord");
        }
    });
    m_summaries.saveIfChanged();
    qCInfo(AppLogger::storage, "deleteRecord: %s", qUtf8Printable(id));
    writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

void AutomergeStorageService::refreshIndexLocked() {
    std::set<QString> onDisk;
    for (const YearMonth& month : m_layout.monthFilesOnDisk()) {
        const QString key = DataFolderLayout::monthKey(month);
        onDisk.insert(key);
        const MonthStamp stamp = m_months.currentStamp(month);
        if (const MonthState* state = m_months.state(key)) {
            const bool unchanged = stamp == state->stamp;
            if (unchanged && !m_months.isDueForRetry(*state) && !state->needsConsolidation &&
                !state->aheadOfFiles)
                continue;
        }
        if (m_months.summaryInPlaceOfReading(month, stamp))
            continue;
        const SharedDocument document = m_months.workingDocument(month, true);
        const MonthState* state = m_months.state(key);
        if (document && state && (state->needsConsolidation || state->aheadOfFiles)) {
            try {
                m_months.saveRecordDocument(document, month);
            } catch (const std::exception& error) {
                qCCritical(AppLogger::storage, "refreshIndex: could not consolidate %s - %s",
                           qUtf8Printable(key), error.what());
            }
        }
    }
    QStringList known;
    for (const auto& [key, state] : m_months.monthStates())
        known.append(key);
    for (const QString& key : known) {
        if (onDisk.count(key))
            continue;
        const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key);
        if (!month)
            continue;
        // A month whose files went while its document is held keeps it: it is written back below.
        if (m_months.holdsEntries(key) && m_months.workingDocument(*month, true))
            continue;
        m_months.forget(DataFolderLayout::monthKey(*month));
    }
    m_months.writeBackHeldChanges(MonthDocumentCache::Retry::now);
}

QSet<QString> AutomergeStorageService::monthsHolding(const QUuid& recordId) {
    for (const QString& key : m_index.monthsThatMayHold(recordId)) {
        if (const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key))
            m_months.workingDocument(*month, true);
    }
    return m_index.monthsOf(recordId);
}

QHash<QUuid, QStringList> AutomergeStorageService::recordIdsInMultipleMonths() {
    QHash<QUuid, QSet<QString>> months;
    for (const YearMonth& month : m_layout.monthFilesOnDisk()) {
        const SharedDocument document = m_months.workingDocument(month, false);
        if (!document)
            continue;
        const QString key = DataFolderLayout::monthKey(month);
        for (const std::string& rootKey : document->keys(automerge::ROOT)) {
            if (const std::optional<QUuid> id = identifierFromKey(rootKey))
                months[*id].insert(key);
        }
    }
    QHash<QUuid, QStringList> result;
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        if (it.value().size() >= 2)
            result.insert(it.key(), sorted(it.value()));
    }
    return result;
}

} // namespace quorva
