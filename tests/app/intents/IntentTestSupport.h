#pragma once

// Data folders, service graphs that run their storage work at once, and ways to run coroutines to
// their end from a test.

#include "../AppTestSupport.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/intents/WidgetIntentService.h"
#include "shared/storage/AutomergeStorageError.h"
#include "shared/storage/HybridStorageService.h"
#include "shared/tracking/NotificationCenter.h"
#include "shared/tracking/TimeTrackingService.h"
#include "shared/utilities/SerialExecutor.h"
#include "shared/widgets/LiveActivityService.h"
#include "shared/widgets/WidgetDataService.h"
#include "support/Records.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace quorva::test {

// Runs each job inside post(): a graph on it answers before anything is awaited, so its
// coroutines run to the end without the event loop.
class InlineExecutor : public SerialExecutor {
public:
    void post(Job job) override { job(); }
};

// The real facade, with record updates that fail for chosen records, or that are made and then
// answered as a full disk answers a change the store keeps for later.
class FaultyFacade : public HybridStorageService {
public:
    using HybridStorageService::HybridStorageService;

    QSet<QUuid> failUpdatesOf;
    QSet<QUuid> keepStopsOf;
    bool failTagReads = false;

    QList<Tag> loadTags() override {
        if (failTagReads)
            throw std::runtime_error("The tags cannot be read right now");
        return HybridStorageService::loadTags();
    }
    void updateRecord(const TimeRecord& record) override {
        if (failUpdatesOf.contains(record.id()))
            throw std::runtime_error("The disk is full");
        HybridStorageService::updateRecord(record);
    }
    // A stop writes the end alone, and fails as the record's other writes do.
    std::optional<TimeRecord> endRunningRecord(const TimeRecord& record, const QDateTime& end) override {
        if (failUpdatesOf.contains(record.id()))
            throw std::runtime_error("The disk is full");
        std::optional<TimeRecord> ended = HybridStorageService::endRunningRecord(record, end);
        if (keepStopsOf.contains(record.id()))
            throw AutomergeStorageError::notSavedYet(QStringLiteral("No space left on device"));
        return ended;
    }
};

// What a coroutine ended with.
template <typename T> struct Ended {
    std::optional<T> value;
    std::optional<QString> error;
};

template <> struct Ended<void> {
    bool succeeded = false;
    std::optional<QString> error;
};

inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

template <typename T> QCoro::Task<> captureInto(QCoro::Task<T> task, Ended<T>& ended, bool& done) {
    std::optional<QString> error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            ended.succeeded = true;
        } else {
            T value = co_await task;
            ended.value = std::move(value);
        }
    } catch (const ServiceError& failure) {
        error = failure.message();
    }
    ended.error = error;
    done = true;
}

// Runs the task to its end, pumping the event loop while it waits.
template <typename T> Ended<T> finish(QCoro::Task<T> task) {
    Ended<T> ended;
    bool done = false;
    captureInto(std::move(task), ended, done);
    EXPECT_TRUE(spinUntil([&] { return done; })) << "the coroutine never ended";
    return ended;
}

// Every notification the centre posts, in order, as "stopping:<ids>", "stopped:<ids>", "dataChanged".
class NotificationLog : public QObject {
public:
    explicit NotificationLog(NotificationCenter& center) {
        connect(&center, &NotificationCenter::timersStopping, this, [this](const QList<QUuid>& ids) {
            entries.append(QStringLiteral("stopping:") + joined(ids));
        });
        connect(&center, &NotificationCenter::timersStopped, this, [this](const QList<QUuid>& ids) {
            entries.append(QStringLiteral("stopped:") + joined(ids));
        });
        connect(&center, &NotificationCenter::dataChanged, this,
                [this] { entries.append(QStringLiteral("dataChanged")); });
    }

    static QString joined(const QList<QUuid>& ids) {
        QStringList texts;
        for (const QUuid& id : ids)
            texts.append(id.toString(QUuid::WithoutBraces).left(8));
        return texts.join(u',');
    }

    QStringList entries;
};

// A data folder with the intent service wired to it the way the application wires it.
class IntentFolder : public testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("Quorva"));
    NotificationCenter notifications;
    std::shared_ptr<QSettings> appGroup =
        std::make_shared<QSettings>(root.filePath(QStringLiteral("group.conf")), QSettings::IniFormat);
    std::shared_ptr<FaultyFacade> facade;

    void SetUp() override {
        QDir().mkpath(folder);
        WidgetIntentService::setLiveFactory([this] { return service(); });
    }
    void TearDown() override {
        WidgetIntentService::setLiveFactory({});
        WidgetIntentHost::setShared({});
    }

    // A fresh graph per call, as live() gives, sharing only the failures a test asked for.
    WidgetIntentService service() {
        auto storage = std::make_shared<FaultyFacade>(folder);
        if (facade) {
            storage->failUpdatesOf = facade->failUpdatesOf;
            storage->keepStopsOf = facade->keepStopsOf;
            storage->failTagReads = facade->failTagReads;
        }
        return WidgetIntentService(ServiceGraph::over(storage, {std::make_shared<InlineExecutor>(), {}, {}}),
                                   std::make_shared<WidgetDataService>(), RecentTagsStore(appGroup),
                                   std::make_shared<LiveActivityService>(), notifications);
    }
    FaultyFacade& faults() {
        if (!facade)
            facade = std::make_shared<FaultyFacade>(folder);
        return *facade;
    }

    // Reads and writes beside the intents, as another process would.
    TimeTrackingService direct() {
        return TimeTrackingService(std::make_shared<HybridStorageService>(folder));
    }

    QList<TimeRecord> running() { return direct().getRunningTimers(); }
    QList<TimeRecord> all() { return std::make_shared<HybridStorageService>(folder)->loadAllRecords(); }
    QList<Tag> tags() { return direct().getAllTags(); }
    QList<QUuid> recentTagIds() { return RecentTagsStore(appGroup).load(); }
};

} // namespace quorva::test
