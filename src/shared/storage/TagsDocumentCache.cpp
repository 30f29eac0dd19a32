#include "shared/storage/TagsDocumentCache.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTag.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/MonthDocumentCache.h"
#include "shared/storage/MonthRecovery.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <utility>

namespace quorva {

TagsDocumentCache::TagsDocumentCache(const DataFolderLayout& layout, Clock now)
    : m_layout(layout), m_now(std::move(now)) {}

void TagsDocumentCache::fail(const QString& reason, bool isTransient) {
    m_failure = StorageFileFailure{reason, isTransient};
    throw AutomergeStorageError::tagsFileUnreadable(QUrl::fromLocalFile(m_layout.tagsDocumentPath()), reason);
}

SharedDocument TagsDocumentCache::loadTagsDocument() {
    const QString path = m_layout.tagsDocumentPath();
    const std::optional<FileStamp> stamp = StorageFiles::stamp(path);
    // A file that failed is read again at every load, until it reads.
    if (m_document && !m_failure && m_stamp == stamp)
        return m_document;

    // Merged with what the file holds now rather than dropped: a file put back to an older state
    // (a sync tool's older copy, a backup restored) must not take away the tags written since. While
    // the file cannot be read (half written, cut short) or is gone, the document is kept as it is.
    const SharedDocument held = std::exchange(m_document, nullptr);
    const bool holdsTags = held && !held->heads().empty();
    m_aheadOfFile = false;
    m_unreadableWhileHeld.reset();
    m_failure.reset();
    m_checkedAt = m_now();
    m_stamp = stamp;

    const auto startEmpty = [this, &held, holdsTags] {
        m_stamp.reset();
        if (holdsTags) {
            // Gone while the tags were held: they are written back. Tags go by deleting them, not the file.
            qCWarning(AppLogger::storage, "tags: the file is gone; the tags held in memory are kept");
            m_document = held;
            m_aheadOfFile = true;
            m_goneWhileHeld = true;
            return m_document;
        }
        m_document = AutomergeDocument::create();
        return m_document;
    };
    const auto keepHeldAndFail = [this, &held, holdsTags, &stamp](const QString& reason, bool isTransient) {
        m_document = held;
        // Tags held, beside a file that does not read: the file is set aside and they are written.
        if (holdsTags && !isTransient) {
            m_unreadableWhileHeld = stamp;
            m_aheadOfFile = true;
            if (!m_unreadableSince || m_unreadableSince->first != *stamp)
                m_unreadableSince.emplace(*stamp, m_now());
        }
        fail(reason, isTransient);
    };
    if (!stamp)
        return startEmpty();
    // Tags written through a link to a month's file would take that month's place.
    if (const std::optional<QString> target = m_layout.otherDataFileLinkedFrom(path))
        keepHeldAndFail(DataFolderLayout::linkedDataFileReason(*target), false);

    QByteArray bytes;
    try {
        bytes = StorageFiles::readAll(path);
    } catch (const std::exception& error) {
        // Only a file that is not there counts as absent. Anything else (no permission, an I/O
        // error) must not turn into an empty tag list that the next write would store.
        if (MonthRecovery::isMissingFile(error))
            return startEmpty();
        keepHeldAndFail(QString::fromUtf8(error.what()), true);
    }
    try {
        m_document = AutomergeDocument::load(bytes);
    } catch (const std::exception& error) {
        keepHeldAndFail(QString::fromUtf8(error.what()), false);
    }
    m_goneWhileHeld = false;
    m_unreadableSince.reset();
    if (held) {
        const std::vector<automerge::ChangeHash> before = m_document->heads();
        try {
            m_document->merge(*held);
        } catch (const std::exception& error) {
            qCCritical(AppLogger::storage,
                       "tags: the document in memory could not be merged with the file - %s", error.what());
        }
        m_aheadOfFile = m_document->heads() != before;
        m_newsRead = m_newsRead || m_document->heads() != held->heads();
        if (m_aheadOfFile)
            qCWarning(AppLogger::storage,
                      "tags: the file lacks changes held in memory; they are kept and written back");
    }
    return m_document;
}

void TagsDocumentCache::saveTagsDocument() {
    if (!m_document)
        return;
    StorageFiles::ensureDirectoryExistsWithin(m_layout.basePath(), m_layout.basePath());
    const QString path = m_layout.tagsDocumentPath();
    // Without an edit (the tag asked for was there already) the file still holds this document;
    // writing and syncing it again would cost a short command more than all else it does.
    const bool edited = m_document->commit(QDateTime::currentSecsSinceEpoch()).has_value();
    if (!edited && !m_aheadOfFile && m_stamp && StorageFiles::stamp(path) == m_stamp)
        return;
    // The stamp of this write, not of whatever took the path since: a file deleted or replaced right
    // after it is then a change that the next check finds. Only the file last read is replaced: one
    // that changed since (another machine's tags being copied into it in place, which the rename
    // would cut off the path) fails the write, to be merged at the next check and written then.
    StorageFiles::PreparedWrite prepared =
        StorageFiles::prepareWrite(path, AutomergeDocument::save(*m_document));
    m_stamp = StorageFiles::putInPlaceOver(prepared, m_stamp);
    m_aheadOfFile = false;
    m_unwrittenTries = 0;
    m_rewritten = m_rewritten || std::exchange(m_goneWhileHeld, false);
    // Tags are saved under the folder lock, so temporaries old enough are left by writers that died.
    if (const int stale = StorageFiles::removeStaleTemporaries(path); stale > 0)
        qCInfo(AppLogger::storage, "tags: %d stale temporary files removed", stale);
}

QList<Tag> TagsDocumentCache::loadTagsFromDocument() {
    SharedDocument document;
    try {
        document = loadTagsDocument();
    } catch (const AutomergeStorageError&) {
        // A file not yet judged broken, or one about to be set aside: the tags held are the tags.
        if (!m_document || !m_unreadableWhileHeld)
            throw;
        document = m_document;
    }
    QList<Tag> tags;
    forEachIdentifiedMap(*document, [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
        tags.append(AutomergeTag(document, map, id).asTag());
    });
    return tags;
}

void TagsDocumentCache::applyTagsToDocument(const QList<Tag>& tags) {
    const SharedDocument document = loadTagsDocument();
    // What was not saved must not be read back as if it had been, nor take away what was held before:
    // the tags held stay held even where the file gave them, since the file may go before the next
    // read.
    const std::size_t before = document->changeCount();
    try {
        putTags(document, tags);
        saveTagsDocument();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (const std::optional<QString> reason = AutomergeStorageError::outOfRoom(failure)) {
            // Kept, ahead of the file, and written once there is room (isDueForRetry).
            qCWarning(AppLogger::storage, "tags: a change could not be written for want of room; it is kept");
            m_aheadOfFile = true;
            m_checkedAt = m_now();
            ++m_unwrittenTries;
            throw AutomergeStorageError::notSavedYet(*reason);
        }
        changeNotWritten(*document, before);
        std::rethrow_exception(failure);
    }
}

void TagsDocumentCache::changeNotWritten(const automerge::Document& changed, std::size_t changesBefore) {
    try {
        // The stamp and what the file lacks are as the last read or write left them.
        m_document = AutomergeDocument::asItWas(changed, changesBefore);
        qCWarning(AppLogger::storage, "tags: a change was not written; the tags held before it are kept");
    } catch (const std::exception& error) {
        qCCritical(AppLogger::storage, "tags: a change was not written, nor taken back - %s", error.what());
        dropDocument();
    }
}

void TagsDocumentCache::putTags(const SharedDocument& document, const QList<Tag>& tags) {
    QSet<QString> wanted;
    for (const Tag& tag : tags)
        wanted.insert(UuidText::format(tag.id()));
    for (const std::string& key : document->keys(automerge::ROOT)) {
        if (!wanted.contains(fromEngineText(key)))
            document->remove(automerge::ROOT, key);
    }
    for (const Tag& tag : tags) {
        const std::string key = toEngineText(UuidText::format(tag.id()));
        std::optional<automerge::Value> value;
        try {
            value = document->get(automerge::ROOT, key);
        } catch (const automerge::Error&) {
            value.reset();
        }
        if (value && value->isObject() && value->objType() == automerge::ObjType::Map)
            AutomergeTag(document, value->objId(), tag.id()).update(tag);
        else
            AutomergeTag::create(document, automerge::ROOT, tag);
    }
}

bool TagsDocumentCache::takeRewritten() {
    return std::exchange(m_rewritten, false);
}

void TagsDocumentCache::mergeFileChanges(bool writeBack, bool retryNow) {
    // Without a document in memory, the next read reads the file anyway.
    if (!m_document)
        return;
    if (writeBack)
        mergeFilesSetAside();
    try {
        loadTagsDocument();
    } catch (const std::exception& error) {
        const bool stayedBroken = m_judgeNow || stayedUnreadable();
        if (writeBack && m_unreadableWhileHeld && !stayedBroken) {
            // Looked at again once it has had the time to be finished.
            m_checkedAt = m_now();
            qCInfo(AppLogger::storage, "tags: the file does not read yet; looked at again in a moment - %s",
                   error.what());
            return;
        }
        if (writeBack && m_unreadableWhileHeld) {
            try {
                setUnreadableFileAside();
            } catch (const std::exception& failure) {
                m_checkedAt = m_now();
                ++m_unwrittenTries;
                qCCritical(AppLogger::storage, "tags: the unreadable file could not be replaced - %s",
                           failure.what());
            }
            return;
        }
        // Merged once the file reads again: at its next change, or once a transient failure is due.
        // Nothing was written, so the write-back that follows is not held back as a failed one.
        qCCritical(AppLogger::storage, "tags: could not be merged with the file - %s", error.what());
        return;
    }
    if (!writeBack)
        return;
    if (!m_aheadOfFile || !(retryNow || m_unwrittenTries == 0 || isDueForRetry())) {
        removeFilesSetAsideTheFileHolds();
        return;
    }
    try {
        saveTagsDocument();
        qCInfo(AppLogger::storage, "tags: written back with the changes the file lacked");
        removeFilesSetAsideTheFileHolds();
    } catch (const std::exception& error) {
        // Tried again at the next write of the tags, or once due.
        m_checkedAt = m_now();
        ++m_unwrittenTries;
        qCCritical(AppLogger::storage, "tags: could not be written back - %s", error.what());
    }
}

void TagsDocumentCache::setUnreadableFileAside() {
    const QString path = m_layout.tagsDocumentPath();
    // Mended or replaced since it was read: the next read merges it as it is.
    if (StorageFiles::stamp(path) != m_unreadableWhileHeld) {
        m_unreadableWhileHeld.reset();
        return;
    }
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; StorageFiles::itemExists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    StorageFiles::moveFile(path, aside);
    qCWarning(AppLogger::storage,
              "tags: the unreadable file was kept as %s; the tags held are written in its place",
              qUtf8Printable(StorageFiles::fileName(aside)));
    m_unreadableWhileHeld.reset();
    m_failure.reset();
    m_stamp.reset();
    m_aheadOfFile = true;
    saveTagsDocument();
}

void TagsDocumentCache::mergeFilesSetAside() {
    for (const QString& path : unreadableFilesKept(m_layout)) {
        const std::optional<FileStamp> stamp = StorageFiles::stamp(path);
        SetAside& known = m_setAside[path];
        if (known.stamp == stamp && stamp)
            continue;
        known = {stamp, false};
        try {
            const SharedDocument aside = AutomergeDocument::load(StorageFiles::readAll(path));
            const std::vector<automerge::ChangeHash> before = m_document->heads();
            m_document->merge(*aside);
            const bool brought = m_document->heads() != before;
            m_aheadOfFile = m_aheadOfFile || brought;
            m_newsRead = m_newsRead || brought;
            known.merged = true;
            qCWarning(AppLogger::storage, "tags: %s reads now; its tags are merged with those held",
                      qUtf8Printable(StorageFiles::fileName(path)));
        } catch (const std::exception& error) {
            // Named in the storage warnings while it stays so; looked at again when it changes.
            qCInfo(AppLogger::storage, "tags: %s still does not read - %s",
                   qUtf8Printable(StorageFiles::fileName(path)), error.what());
        }
    }
    for (auto known = m_setAside.begin(); known != m_setAside.end();) {
        if (StorageFiles::itemExists(known->first))
            ++known;
        else
            known = m_setAside.erase(known);
    }
}

void TagsDocumentCache::removeFilesSetAsideTheFileHolds() {
    if (m_aheadOfFile || !m_stamp || m_failure)
        return;
    for (auto known = m_setAside.begin(); known != m_setAside.end();) {
        // Only the very file merged: one written to since is merged again first.
        if (!known->second.merged || StorageFiles::stamp(known->first) != known->second.stamp) {
            ++known;
            continue;
        }
        try {
            StorageFiles::syncDurably(m_layout.tagsDocumentPath());
            StorageFiles::removeFile(known->first);
            qCInfo(AppLogger::storage, "tags: %s merged and removed",
                   qUtf8Printable(StorageFiles::fileName(known->first)));
        } catch (const std::exception& error) {
            qCWarning(AppLogger::storage, "tags: %s stays - %s", qUtf8Printable(known->first), error.what());
        }
        known = m_setAside.erase(known);
    }
}

bool TagsDocumentCache::isJudgingUnreadableFile() const {
    return m_document && m_unreadableWhileHeld && m_unreadableSince && !stayedUnreadable();
}

bool TagsDocumentCache::stayedUnreadable() const {
    return m_unreadableSince && m_unreadableSince->second.msecsTo(m_now()) >= brokenAfterMs;
}

bool TagsDocumentCache::setAsideFilesChanged() const {
    if (!m_document)
        return false;
    const QStringList paths = unreadableFilesKept(m_layout);
    if (qsizetype(m_setAside.size()) != paths.size())
        return true;
    for (const QString& path : paths) {
        const auto known = m_setAside.find(path);
        if (known == m_setAside.end() || known->second.stamp != StorageFiles::stamp(path))
            return true;
    }
    return false;
}

QStringList TagsDocumentCache::unreadableFilesKept(const DataFolderLayout& layout) {
    QStringList kept;
    for (const auto& entry :
         StorageFiles::list(layout.basePath()).value_or(std::vector<StorageFiles::DirectoryEntry>{})) {
        if (!entry.isDirectory && isUnreadableFileKeptName(entry.name))
            kept.append(StorageFiles::join(layout.basePath(), entry.name));
    }
    kept.sort();
    return kept;
}

bool TagsDocumentCache::isUnreadableFileKeptName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^tags\\.automerge\\.unreadable-[0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    return pattern.match(name).hasMatch();
}

SharedDocument TagsDocumentCache::documentTheFileLacks() const {
    if (!m_document || m_document->heads().empty())
        return nullptr;
    // A file that does not read (a folder or a FIFO in its place, one cut short) holds none of it.
    const bool lacks =
        m_aheadOfFile || m_goneWhileHeld || m_failure || !StorageFiles::stamp(m_layout.tagsDocumentPath());
    return lacks ? m_document : nullptr;
}

bool TagsDocumentCache::adopt(const automerge::Document& kept) {
    SharedDocument document;
    try {
        document = loadTagsDocument();
    } catch (const std::exception& error) {
        // Tags held beside a file that does not read are written in its place once it has stayed so
        // (setUnreadableFileAside): kept tags are held the same way, rather than wait for a file that
        // may never read again. A file that could not be looked at (a folder, a disk error) is waited for.
        if (!m_failure || m_failure->isTransient) {
            qCWarning(AppLogger::storage, "tags: kept changes wait until the file reads - %s", error.what());
            return false;
        }
        if (!m_document)
            m_document = AutomergeDocument::create();
        m_document->merge(kept);
        try {
            loadTagsDocument();
        } catch (const std::exception&) {
        }
        qCWarning(AppLogger::storage, "tags: kept changes held beside a file that does not read - %s",
                  error.what());
        return true;
    }
    const std::vector<automerge::ChangeHash> before = document->heads();
    document->merge(kept);
    if (document->heads() != before) {
        m_aheadOfFile = true;
        // Another run's change, which the window has not shown.
        m_newsRead = true;
    }
    return true;
}

bool TagsDocumentCache::isDueForRetry() const {
    // An unreadable file is looked at again once it may be judged broken.
    if (m_unreadableWhileHeld && stayedUnreadable())
        return true;
    const bool transient = m_failure && m_failure->isTransient;
    const bool retried = transient || (m_document && m_aheadOfFile);
    return retried && m_checkedAt &&
           m_checkedAt->msecsTo(m_now()) >= MonthDocumentCache::retryDelayMs(transient, m_unwrittenTries);
}

void TagsDocumentCache::dropDocument() {
    m_document.reset();
    // What files set aside brought went with the document: they are merged again into the next.
    m_setAside.clear();
    m_stamp.reset();
    m_aheadOfFile = false;
    m_goneWhileHeld = false;
}

void TagsDocumentCache::clear() {
    dropDocument();
    m_unreadableSince.reset();
    m_failure.reset();
    m_checkedAt.reset();
}

} // namespace quorva
