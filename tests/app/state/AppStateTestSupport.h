#pragma once

// An application state on a temporary data folder, with a manual executor per folder and a manual
// clock, so that a test decides when every storage operation runs and when its result arrives.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "../AppTestSupport.h"
#include "app/state/AppState.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/tracking/ManualClock.h"
#include "shared/tracking/ManualExecutor.h"
#include "support/Dates.h"
#include "support/Records.h"

namespace quorva::test {

// The real facade, with reads and record writes that fail on request.
class FaultyFacade : public HybridStorageService {
public:
    using HybridStorageService::HybridStorageService;

    std::optional<QString> failRecordReads;
    std::optional<QString> failTagReads;
    QSet<QUuid> failUpdatesOf;
    QSet<QUuid> failDeletesOf;
    // Called as every month is read (the whole history, or when each tag was last used); failing on
    // request.
    std::function<void()> beforeWholeHistoryRead;
    std::optional<QString> failWholeHistoryReads;
    // Each record write is made, then told not saved yet, as the store tells a change the disk had
    // no room for that it keeps.
    bool roomRunsOut = false;
    // New records are refused with this text, as a data folder that has become read-only refuses them.
    std::optional<QString> failSaves;

    QList<TimeRecord> loadAllRecords() override {
        if (beforeWholeHistoryRead)
            beforeWholeHistoryRead();
        if (failWholeHistoryReads)
            throw std::runtime_error(failWholeHistoryReads->toStdString());
        return HybridStorageService::loadAllRecords();
    }
    QHash<QUuid, QDateTime> tagLastUse() override {
        if (beforeWholeHistoryRead)
            beforeWholeHistoryRead();
        if (failWholeHistoryReads)
            throw std::runtime_error(failWholeHistoryReads->toStdString());
        return HybridStorageService::tagLastUse();
    }

    QList<Tag> loadTags() override {
        if (failTagReads)
            throw std::runtime_error(failTagReads->toStdString());
        return HybridStorageService::loadTags();
    }
    QList<TimeRecord> loadRecords(const QDateTime& from, const QDateTime& to) override {
        if (failRecordReads)
            throw std::runtime_error(failRecordReads->toStdString());
        return HybridStorageService::loadRecords(from, to);
    }
    void saveRecord(const TimeRecord& record) override {
        if (failSaves)
            throw std::runtime_error(failSaves->toStdString());
        HybridStorageService::saveRecord(record);
        keptForLaterIfNoRoom();
    }
    void updateRecord(const TimeRecord& record) override {
        if (failUpdatesOf.contains(record.id()))
            throw std::runtime_error("Record " + record.comment().value_or(QString()).toStdString() +
                                     " is locked");
        HybridStorageService::updateRecord(record);
        keptForLaterIfNoRoom();
    }
    // A stop writes the end alone, and fails as the record's other writes do.
    std::optional<TimeRecord> endRunningRecord(const TimeRecord& record, const QDateTime& end) override {
        if (failUpdatesOf.contains(record.id()))
            throw std::runtime_error("Record " + record.comment().value_or(QString()).toStdString() +
                                     " is locked");
        std::optional<TimeRecord> ended = HybridStorageService::endRunningRecord(record, end);
        keptForLaterIfNoRoom();
        return ended;
    }
    void deleteRecord(const TimeRecord& record) override {
        if (failDeletesOf.contains(record.id()))
            throw std::runtime_error("The record could not be deleted");
        HybridStorageService::deleteRecord(record);
        keptForLaterIfNoRoom();
    }

private:
    void keptForLaterIfNoRoom() const {
        if (roomRunsOut)
            throw AutomergeStorageError::notSavedYet(QStringLiteral("No space left on device"));
    }
};

// Runs everything that is ready: queued results reach their coroutines, queued jobs run.
inline void deliver() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class StateOnFolder : public testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath("Quorva");
    QString otherFolder = root.filePath("Elsewhere");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(2025, 3, 7, 9));
    NotificationCenter notifications;
    FixedLocation location;
    std::map<QString, std::shared_ptr<ManualExecutor>> executors;
    std::map<QString, std::shared_ptr<FaultyFacade>> facades;
    std::unique_ptr<AppState> state;
    // The folder's own change events come when the kernel delivers them; tests that decide every
    // interleaving leave them out, and those about them turn them on before start().
    bool watchFolder = false;

    void SetUp() override {
        QDir().mkpath(folder);
        QDir().mkpath(otherFolder);
        location.folder = folder;
    }
    void TearDown() override {
        settle();
        state.reset();
    }

    ManualExecutor& executor(const QString& path) {
        auto& slot = executors[path];
        if (!slot)
            slot = std::make_shared<ManualExecutor>();
        return *slot;
    }
    ManualExecutor& executor() { return executor(folder); }
    FaultyFacade& facade() { return *facades.at(folder); }

    // The stores' own clock (retries, how long a file stayed unreadable): the system's unless a test
    // moves it by hand.
    AutomergeStorageService::Clock storageClock;

    AppStateEnvironment environment() {
        AppStateEnvironment env;
        env.clock = clock;
        env.notifications = &notifications;
        env.appGroupSettings = std::make_shared<QSettings>(root.filePath("group.conf"), QSettings::IniFormat);
        env.timeZone = testZone();
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        env.watchFolder = watchFolder;
        env.makeServices = [this](const QString& path) {
            auto storage = std::make_shared<FaultyFacade>(path, testZone(), storageClock);
            facades[path] = storage;
            executor(path);
            return ServiceGraph::over(storage,
                                      {executors[path], [this] { return clock->now(); }, testZone()});
        };
        return env;
    }

    void start() { state = std::make_unique<AppState>(location, environment()); }

    // Runs every job of every folder and delivers every result until nothing is left.
    void settle() {
        for (int round = 0; round < 1000; ++round) {
            deliver();
            bool ran = false;
            for (auto& [path, queue] : executors)
                ran = queue->runAll() > 0 || ran;
            if (!ran) {
                deliver();
                bool more = false;
                for (auto& [path, queue] : executors)
                    more = more || queue->pending() > 0;
                if (!more)
                    return;
            }
        }
        ADD_FAILURE() << "the state never settled";
    }

    // Runs a command or load to its end.
    template <typename Task> void run(Task&& task) {
        auto pending = std::forward<Task>(task);
        settle();
    }

    // Whether the condition holds within a few seconds, everything ready run meanwhile: for what the
    // kernel's file events start.
    bool within(const std::function<bool()>& condition) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 3000) {
            settle();
            if (condition())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // The window's state on a folder whose changes it hears of as they happen.
    void startWatching() {
        state.reset();
        watchFolder = true;
        start();
        run(state->loadData());
        ASSERT_TRUE(state->changeMonitor()->changesAnnounced());
    }

    // Writes through a tracking service of its own, as a shortcut would.
    TimeTrackingService sideService(const QString& path = {}) {
        return TimeTrackingService(
            std::make_shared<HybridStorageService>(path.isEmpty() ? folder : path, testZone()),
            [this] { return clock->now(); }, testZone());
    }
};

} // namespace quorva::test
