/*
 * Keeps tags, records and image bytes in public members that a test can fill and inspect directly.
 * The overrides, apart from imageURL, start in enter, which logs the call and throws if that
 * operation is ordered to fail; deleteImage makes that check itself. Either way the throw comes
 * before any data changes, so a failed call leaves a log entry and nothing else. Both record
 * writes go through put, and the image operations agree on one map key built by key.
 */
#pragma once

// An in-memory storage back end with failures to order, and readable gtest output for Qt values.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "shared/storage/FileStorageServiceProtocol.h"
#include "support/Dates.h"
#include "support/Printers.h"

namespace quorva::test {

class MemoryStorage : public FileStorageServiceProtocol {
public:
    QList<Tag> tags;
    QList<TimeRecord> records;
    // Image files by "<record id>/<file name>".
    QHash<QString, QByteArray> images;
    // Holds calls in the order they were made, failed ones included. Entries for loadRecords and
    // deleteImage carry their arguments after a space, so compare the whole string.
    QStringList calls;

    // Failures to order, by operation name ("updateRecord", "deleteImage", "saveImage", ...).
    QSet<QString> failing;
    // Runs right after a successful mutateTags: another writer between the write and the read-back.
    std::function<void()> afterMutate;

    static QString key(const QString& filename, const TimeRecord& record) {
        return record.id().toString() + u'/' + filename;
    }

    QList<Tag> loadTags() override {
        enter("loadTags");
        return tags;
    }
    void saveTags(const QList<Tag>& list) override {
        enter("saveTags");
        tags = list;
    }
    void mutateTags(const TagsTransform& transform) override {
        enter("mutateTags");
        // The transform gets the current list and its result replaces it. Whatever afterMutate
        // then changes in tags is what the next loadTags returns.
        tags = transform(tags);
        if (afterMutate)
            afterMutate();
    }
    QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) override {
        // The range is logged in UTC so that the entry doesn't depend on the time zone of the
        // arguments.
        enter(QStringLiteral("loadRecords %1 %2")
                  .arg(from.toUTC().toString(Qt::ISODateWithMs), to.toUTC().toString(Qt::ISODateWithMs)));
        QList<TimeRecord> found;
        for (const TimeRecord& record : records) {
            // Both ends are inclusive and only the start time counts, so a record that starts
            // before the range and runs into it is left out.
            if (record.startTime() >= from && record.startTime() <= to)
                found.append(record);
        }
        return found;
    }
    QList<TimeRecord> loadRunningRecords() override {
        enter("loadRunningRecords");
        QList<TimeRecord> found;
        for (const TimeRecord& record : records) {
            if (record.isRunning())
                found.append(record);
        }
        return found;
    }
    QList<TimeRecord> loadAllRecords() override {
        enter("loadAllRecords");
        return records;
    }
    void saveRecord(const TimeRecord& record) override {
        enter("saveRecord");
        put(record);
    }
    void updateRecord(const TimeRecord& record) override {
        enter("updateRecord");
        put(record);
    }
    void deleteRecord(const TimeRecord& record) override {
        enter("deleteRecord");
        records.removeIf([&](const TimeRecord& stored) { return stored.id() == record.id(); });
        // Goes by the image list of the record passed in, not of the stored copy.
        for (const QString& image : record.images())
            images.remove(key(image, record));
    }
    void saveImage(const QByteArray& data, const TimeRecord& record, const QString& filename) override {
        enter("saveImage");
        images.insert(key(filename, record), data);
    }
    QByteArray loadImage(const QString& filename, const TimeRecord& record) override {
        enter("loadImage");
        return images.value(key(filename, record));
    }
    void deleteImage(const QString& filename, const TimeRecord& record) override {
        enter("deleteImage " + filename);
        // Thrown here rather than in enter so that this failure has its own message.
        if (failing.contains("deleteImage"))
            throw std::runtime_error("Image could not be removed");
        images.remove(key(filename, record));
    }
    QUrl imageURL(const QString&, const TimeRecord&) const override { return {}; }

private:
    void enter(const QString& call) {
        calls.append(call);
        // Cuts the arguments off, so "loadRecords <from> <to>" is matched in failing as
        // "loadRecords".
        const QString name = call.section(u' ', 0, 0);
        if (name != "deleteImage" && failing.contains(name))
            throw std::runtime_error((name + " failed").toStdString());
    }
    // Replaces the record with the same id in place, keeping its position, or appends it. Updating
    // an unknown id therefore adds a record.
    void put(const TimeRecord& record) {
        for (TimeRecord& stored : records) {
            if (stored.id() == record.id()) {
                stored = record;
                return;
            }
        }
        records.append(record);
    }
};

} // namespace quorva::test
