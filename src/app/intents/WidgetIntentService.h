#pragma once

#include "app/intents/WidgetIntentPerforming.h"
#include "shared/models/TimeRecord.h"
#include "shared/tracking/NotificationCenter.h"
#include "shared/tracking/RecentTagsStore.h"
#include "shared/tracking/ServiceGraph.h"

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorva {

class LiveActivityService;
class WidgetDataService;

// The road by which shortcuts and widget actions start and stop timers beside the application
// state: every call gets a service graph on the current data folder (its own, or in the running
// application the state's own, through the factory installed), makes its change,
// refreshes the widget data and tells the state what happened only through the notification
// centre. Runs on the main thread, or on a thread of its own with an event loop (the intent
// socket's): what must happen where the state lives (before a stop, the edits typed there are
// written and the timers hidden) is done on the centre's thread, and the other notices are posted
// there. Storage work runs on the graph's executor and is awaited.
class WidgetIntentService {
public:
    using Factory = std::function<WidgetIntentService()>;

    WidgetIntentService(ServiceGraph services, std::shared_ptr<WidgetDataService> widgetDataService,
                        RecentTagsStore recentTags, std::shared_ptr<LiveActivityService> liveActivities,
                        NotificationCenter& notifications);

    // A fresh graph on the folder the storage location service names now, posting to the default
    // centre; or whatever setLiveFactory installed.
    static WidgetIntentService live();
    // What live() gives when no factory is installed.
    static WidgetIntentService defaultLive();
    // For the composition root and tests; an empty factory restores the default.
    static void setLiveFactory(Factory factory);
    // What setLiveFactory last installed; empty for the default.
    static Factory installedLiveFactory();
    // Writes the edits typed in the running application that are not saved yet; every stop awaits
    // it first, so that a stop from a shortcut or another process keeps what was just typed. The
    // application installs it; empty (nothing to write) elsewhere.
    using PendingEditsWriter = std::function<QCoro::Task<>()>;
    static void setPendingEditsWriter(PendingEditsWriter writer);
    // Services acting through the graph `services` gives at each call, without snapshot location or
    // live-activity controller: in the application, the one graph of the folder its windows show,
    // so that every change of the process goes through one store and one executor. `services` is
    // called on the thread that calls the factory (the intent socket's, once it serves).
    static Factory
    throughGraph(std::function<ServiceGraph()> services, NotificationCenter& notifications,
                 std::function<std::shared_ptr<QSettings>()> appGroupSettings = openAppGroupSettings);
    // A graph on `folder` without snapshot location or live-activity controller.
    static WidgetIntentService onFolder(const QString& folder, NotificationCenter& notifications,
                                        std::shared_ptr<QSettings> appGroupSettings,
                                        const ServiceGraph::Options& options = {});
    // The settings suite shared with the application state (recent tags).
    static std::shared_ptr<QSettings> openAppGroupSettings();

    const ServiceGraph& services() const { return m_services; }

    // An empty name starts an untagged timer; any other name is looked up case-insensitively and
    // created when missing, as given (not trimmed). The comment is stored as given.
    QCoro::Task<TimeRecord> start(std::optional<QString> tagName, std::optional<QString> comment);
    // A tag id no stored tag has starts an untagged timer; when the tags cannot be read the id is
    // kept unverified.
    QCoro::Task<TimeRecord> start(std::optional<QUuid> tagId);
    // Nothing when no running timer has the id.
    QCoro::Task<std::optional<TimeRecord>> stop(QUuid timerId);
    // The number of timers stopped. Every timer that can stop is stopped; when some cannot, the
    // error naming them (and how many stopped) is thrown after the state has been told to reload.
    QCoro::Task<qsizetype> stopAll();

    // From the socket's thread, a data change reaches the state this long after the command's
    // answer. Commands often come in bursts (a start and the stop right after it, a script): the
    // window then catches up once, rather than building a timer's editor that the next command
    // removes, and a stop, which needs the main thread a moment, finds it free.
    static constexpr int dataChangedDelayMs = 50;

    // The performer that the running application installs for widget actions.
    class Host : public WidgetIntentPerforming {
    public:
        QCoro::Task<> startTimer(std::optional<QUuid> tagId) override;
        QCoro::Task<> stopTimer(QUuid timerId) override;
        QCoro::Task<> stopAllTimers() override;
    };

private:
    QCoro::Task<> checkMigration();
    QCoro::Task<TimeRecord> startResolved(std::optional<QUuid> tagId, std::optional<QString> comment);
    QCoro::Task<> publish();
    // Posts on the notification centre, from the thread it lives in.
    void post(std::function<void(NotificationCenter&)> notice);
    // Posts dataChanged; from another thread than the centre's, dataChangedDelayMs later.
    void postDataChangedSoon();
    // Stops the records in order between the stopping and stopped notifications and returns the
    // stopped copies. A timer that fails to stop is passed by; the failures are announced like a
    // success and also publish, so that the state reloads the timers that still run; then one error
    // naming them is thrown.
    QCoro::Task<QList<TimeRecord>> announcingStop(QList<TimeRecord> records);

    ServiceGraph m_services;
    std::shared_ptr<WidgetDataService> m_widgetDataService;
    RecentTagsStore m_recentTags;
    std::shared_ptr<LiveActivityService> m_liveActivities;
    NotificationCenter* m_notifications;
};

} // namespace quorva
