#pragma once

// The settings tests' state: a real data folder under a manual executor and clock, with record
// saves that fail on request, and a data folder choice that can be refused.

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThreadPool>

#include <functional>

#include "app/state/AppStateTestSupport.h"
#include "shared/tracking/StorageLocationError.h"
#include "support/Files.h"

namespace quorva::test {

// Record saves fail from the given one on (counted from 1), as a full disk would.
class FillingFacade : public FaultyFacade {
public:
    using FaultyFacade::FaultyFacade;

    int failSavesFrom = 0;
    int saves = 0;
    // Writes of the tag list.
    int tagWrites = 0;

    void mutateTags(const TagsTransform& transform) override {
        ++tagWrites;
        FaultyFacade::mutateTags(transform);
    }

    void saveRecord(const TimeRecord& record) override {
        ++saves;
        if (failSavesFrom > 0 && saves >= failSavesFrom)
            throw std::runtime_error("No space left on device");
        FaultyFacade::saveRecord(record);
    }
    // While saves are set to fail, one record at a time, so that a batch, too, fails at the chosen record.
    void saveRecords(const QList<TimeRecord>& records, const SaveProgress& progress) override {
        if (failSavesFrom > 0)
            FileStorageServiceProtocol::saveRecords(records, progress);
        else
            FaultyFacade::saveRecords(records, progress);
    }
};

class ChoosyLocation : public FixedLocation {
public:
    bool refuse = false;
    void saveBookmark(const QString& chosen) override {
        if (refuse)
            throw StorageLocationError::accessDenied();
        FixedLocation::saveBookmark(chosen);
    }
};

class SettingsOnFolder : public StateOnFolder {
protected:
    ChoosyLocation choosy;
    std::map<QString, std::shared_ptr<FillingFacade>> filling;
    std::shared_ptr<QSettings> userSettings =
        std::make_shared<QSettings>(root.filePath("user.conf"), QSettings::IniFormat);

    void startSettings() {
        choosy.folder = folder;
        AppStateEnvironment env = environment();
        env.makeServices = [this](const QString& path) {
            auto storage = std::make_shared<FillingFacade>(path, testZone());
            facades[path] = storage;
            filling[path] = storage;
            executor(path);
            return ServiceGraph::over(storage,
                                      {executors[path], [this] { return clock->now(); }, testZone()});
        };
        state = std::make_unique<AppState>(choosy, env);
        run(state->loadData());
    }

    FillingFacade& disk() { return *filling.at(folder); }

    // Runs executors, the thread pool and the event loop until `done` holds.
    bool settleUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            deliver();
            for (auto& [path, queue] : executors)
                queue->runAll();
            QThreadPool::globalInstance()->waitForDone(5);
        }
        settle();
        return true;
    }

    Tag storedTag(const QString& name, bool archived = false) {
        TimeTrackingService service = sideService();
        Tag tag = service.createTag(name);
        if (archived) {
            service.archiveTag(tag);
            tag.setArchived(true);
        }
        return tag;
    }

    TimeRecord storedRecord(const QDateTime& start, const QDateTime& end,
                            std::optional<QUuid> tagId = std::nullopt, const QString& comment = {}) {
        TimeRecord record(QUuid::createUuid(), start, end, tagId,
                          comment.isEmpty() ? std::nullopt : std::optional<QString>(comment), {}, {});
        sideService().restoreRecord(record);
        return record;
    }

    // A file beside the data folder, as a user keeps the files to import.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        return test::writeFile(root.filePath(name), bytes);
    }

    // The tags document exists but cannot be read.
    void damageTags() {
        QFile file(folder + "/tags.automerge");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("not a document");
        file.close();
        // As a start on a file that does not read: the store holds no tags to stand for it.
        QFuture<void> forgotten = state->storage()->invalidateCache();
        settleUntil([&] { return forgotten.isFinished(); });
        run(state->loadData());
    }

    QList<TimeRecord> allRecords() { return sideService().getRecords(utc(1970, 1, 1), utc(2100, 1, 1)); }
};

} // namespace quorva::test
