// The write side of AutomergeStorageService: record upserts and deletes under the folder lock, and
// the index refresh that runs before updates and deletes.

#include "shared/storage/AutomergeStorageService.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/StorageFileLock.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <algorithm>
#include <set>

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

} // namespace

void AutomergeStorageService::saveRecord(const TimeRecord& record) {
    upsertRecord(record, false);
    qCInfo(AppLogger::storage, "saveRecord: %s", qUtf8Printable(UuidText::format(record.id())));
}

void AutomergeStorageService::updateRecord(const TimeRecord& record) {
    upsertRecord(record, true);
    qCInfo(AppLogger::storage, "updateRecord: %s", qUtf8Printable(UuidText::format(record.id())));
}

void AutomergeStorageService::upsertRecord(const TimeRecord& record, bool refreshIndex) {
    StorageFiles::ensureDirectoryExists(m_layout.basePath());
    const YearMonth month = monthOf(record);
    const QString monthKey = DataFolderLayout::monthKey(month);

    StorageFileLock::withExclusiveLock(m_layout.basePath(), [&] {
        if (refreshIndex) {
            refreshIndexLocked();
            if (monthsHolding(record.id()).isEmpty()) {
                // The record is nowhere we can see; it may be in a month we cannot read, and writing
                // it into its start month would then leave two diverging copies.
                QStringList unreadable;
                for (const auto& [key, state] : m_months.monthStates()) {
                    if (state.primaryFailure)
                        unreadable.append(key);
                }
                if (!unreadable.isEmpty())
                    throw AutomergeStorageError::recordMayBeInUnreadableMonth(unreadable);
            }
        }

        writeRecordIntoMonth(record, month);

        QSet<QString> otherMonths = monthsHolding(record.id());
        otherMonths.remove(monthKey);
        for (const QString& other : sorted(otherMonths))
            removeFromOtherMonth(record, other, month);
    });
    m_summaries.saveIfChanged();
}

void AutomergeStorageService::writeRecordIntoMonth(const TimeRecord& record, YearMonth month) {
    const SharedDocument document = m_months.loadRecordDocument(month, true);
    const std::string key = keyOf(record.id());
    try {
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
        for (const std::string& other : keysOfRecord(*document, record.id())) {
            if (other != key)
                document->remove(automerge::ROOT, other);
        }
        m_months.saveRecordDocument(document, month);
    } catch (...) {
        m_months.discardRecordDocument(month);
        throw;
    }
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
    } else {
        failure = QString::fromUtf8(
            AutomergeStorageError::monthUnreadable(
                otherMonthKey, QUrl::fromLocalFile(m_layout.recordDocumentPath(other->year, other->month)),
                QUrl::fromLocalFile(m_layout.recoveryDocumentPath(other->year, other->month)))
                .what());
    }
    m_months.forget(DataFolderLayout::monthKey(*other));
    qCCritical(AppLogger::storage, "upsertRecord: %s not removed from %s - %s", qUtf8Printable(id),
               qUtf8Printable(otherMonthKey), qUtf8Printable(failure));
}

void AutomergeStorageService::deleteRecord(const TimeRecord& record) {
    StorageFiles::ensureDirectoryExists(m_layout.basePath());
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
            try {
                for (const std::string& recordKey : keysOfRecord(*document, record.id()))
                    document->remove(automerge::ROOT, recordKey);
                m_months.saveRecordDocument(document, month);
            } catch (...) {
                m_months.discardRecordDocument(month);
                throw;
            }
            m_images.removeImageFiles(record.images(), month, "deleteRecord");
        }
    });
    m_summaries.saveIfChanged();
    qCInfo(AppLogger::storage, "deleteRecord: %s", qUtf8Printable(id));
}

void AutomergeStorageService::refreshIndexLocked() {
    std::set<QString> onDisk;
    for (const YearMonth& month : m_layout.monthFilesOnDisk()) {
        const QString key = DataFolderLayout::monthKey(month);
        onDisk.insert(key);
        const MonthStamp stamp = m_months.currentStamp(month);
        if (const MonthState* state = m_months.state(key)) {
            const bool unchanged = stamp == state->stamp;
            if (unchanged && !m_months.isDueForRetry(*state) && !state->needsConsolidation)
                continue;
        }
        if (m_months.summaryInPlaceOfReading(month, stamp))
            continue;
        const SharedDocument document = m_months.workingDocument(month, true);
        const MonthState* state = m_months.state(key);
        if (document && state && state->needsConsolidation) {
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
        if (const std::optional<YearMonth> month = DataFolderLayout::parseMonthKey(key))
            m_months.forget(DataFolderLayout::monthKey(*month));
    }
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
