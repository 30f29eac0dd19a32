#pragma once

// What a data folder's files hold, read with the automerge engine alone: the check of a store must
// not go through the store it checks, whose reading may share the fault.

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTag.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>

namespace quorva::test {

struct FolderOnDisk {
    std::map<QUuid, TimeRecord> records;
    std::map<QUuid, Tag> tags;

    std::optional<TimeRecord> recordWithComment(const QString& comment) const {
        for (const auto& [id, record] : records) {
            if (record.comment() == comment)
                return record;
        }
        return std::nullopt;
    }

    // The bytes' document, or nothing for a file missing, empty or not a document.
    static SharedDocument load(const QString& path) {
        // A FIFO put in a file's place would keep the open waiting for a writer.
        if (!QFileInfo(path).isFile())
            return nullptr;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            return nullptr;
        try {
            return AutomergeDocument::load(bytes);
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // The tags file, and each month as its file and its recovery copy hold it together (where both
    // made the same record on their own, the recovery copy's values count: they were written while
    // the month's file could not be read).
    static FolderOnDisk read(const QString& folder) {
        FolderOnDisk content;
        content.tags = tagsOf(load(QDir(folder).filePath(QStringLiteral("tags.automerge"))));
        static const QRegularExpression yearName(QStringLiteral("^\\d{4}$"));
        static const QRegularExpression monthName(QStringLiteral("^(\\d{2})\\.automerge$"));
        const QDir records(QDir(folder).filePath(QStringLiteral("records")));
        for (const QString& year : records.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!yearName.match(year).hasMatch())
                continue;
            const QDir yearFolder(records.filePath(year));
            for (const QString& name : yearFolder.entryList(QDir::Files)) {
                const QRegularExpressionMatch month = monthName.match(name);
                if (month.hasMatch())
                    content.readMonth(yearFolder.filePath(name),
                                      yearFolder.filePath(month.captured(1) + ".recovery.automerge"));
            }
            // A recovery copy without its month file (gone, or a folder or FIFO in its place) holds the
            // month alone.
            for (const QString& name :
                 yearFolder.entryList({QStringLiteral("??.recovery.automerge")}, QDir::Files)) {
                if (!QFileInfo(yearFolder.filePath(name.left(2) + QStringLiteral(".automerge"))).isFile())
                    content.readMonth({}, yearFolder.filePath(name));
            }
        }
        return content;
    }

    // The tags of a tags document set aside for repair (or found anywhere else) that the folder's
    // tags file would change by if it were merged in: once the aside reads, none may be missing.
    static QStringList tagsNotMergedFrom(const QString& folder, const QString& aside) {
        const SharedDocument setAside = load(aside);
        if (!setAside)
            return {};
        const QString tagsPath = QDir(folder).filePath(QStringLiteral("tags.automerge"));
        const std::map<QUuid, Tag> held = tagsOf(load(tagsPath));
        SharedDocument merged = load(tagsPath);
        try {
            if (merged)
                merged->merge(*setAside);
            else
                merged = setAside;
        } catch (const std::exception&) {
            return {};
        }
        QStringList missing;
        for (const auto& [id, tag] : tagsOf(merged)) {
            const auto it = held.find(id);
            if (it == held.end() || it->second.name() != tag.name() ||
                it->second.isArchived() != tag.isArchived())
                missing.append(tag.name());
        }
        return missing;
    }

private:
    static std::map<QUuid, Tag> tagsOf(const SharedDocument& document) {
        std::map<QUuid, Tag> tags;
        if (document) {
            forEachIdentifiedMap(*document,
                                 [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
                                     tags.emplace(id, AutomergeTag(document, map, id).asTag());
                                 });
        }
        return tags;
    }

    void readMonth(const QString& path, const QString& recoveryPath) {
        SharedDocument month = path.isEmpty() ? nullptr : load(path);
        const SharedDocument recovery = load(recoveryPath);
        if (month && recovery) {
            try {
                month->merge(*recovery);
            } catch (const std::exception&) {
                month = load(path);
            }
        } else if (!month) {
            month = recovery;
        }
        if (!month)
            return;
        forEachIdentifiedMap(
            *month, [&](const std::string& key, const QUuid& id, const automerge::ObjId& map) {
                std::optional<TimeRecord> record;
                if (recovery && month != recovery && month->getAll(automerge::ROOT, key).size() > 1) {
                    if (const std::optional<automerge::Value> own = recovery->get(automerge::ROOT, key);
                        own && own->isObject())
                        record = AutomergeTimeRecord(recovery, own->objId(), id).asTimeRecord();
                }
                records.insert_or_assign(id, record ? *record
                                                    : AutomergeTimeRecord(month, map, id).asTimeRecord());
            });
    }
};

} // namespace quorva::test
