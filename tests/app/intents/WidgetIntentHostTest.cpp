#include "../LogCapture.h"
#include "HostedStateSupport.h"

#include "app/intents/IntentRunner.h"
#include "shared/tracking/ManualExecutor.h"
#include "shared/utilities/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorva {
namespace {

using namespace test;

class WidgetIntentHostTest : public HostedState {
protected:
    QString socketName() { return root.filePath(QStringLiteral("intents")); }
};

TEST_F(WidgetIntentHostTest, CommandsArriveOverTheSocketAndTheStateFollows) {
    const Tag work = direct().createTag(QStringLiteral("Work"));
    startApplication(socketName());
    NotificationLog log(notifications);

    launcher::CommandRequest start;
    start.tagName = "WORK";
    const IntentClient::Outcome started = send(start);
    ASSERT_EQ(started.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(started.reply.succeeded);
    EXPECT_TRUE(started.reply.text.starts_with("Timer started at ")) << started.reply.text;
    ASSERT_TRUE(waitForRunning(1));
    EXPECT_EQ(state->runningTimers().first().tagId(), work.id());

    launcher::CommandRequest stop;
    stop.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
    stop.timerId = UuidText::format(state->runningTimers().first().id()).toStdString();
    const IntentClient::Outcome stopped = send(stop);
    ASSERT_EQ(stopped.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_EQ(stopped.reply, (launcher::CommandReply{true, ""}));
    ASSERT_TRUE(waitForRunning(0));
    EXPECT_TRUE(running().isEmpty());
    EXPECT_EQ(log.entries.first(), QStringLiteral("dataChanged"));
}

// A tag name showing nothing is refused as the window refuses it, U+FEFF alone too: a reader that
// takes it for a byte-order mark would make it no name at all, and the timer silently untagged.
TEST_F(WidgetIntentHostTest, AStartWithAnInvisibleTagNameIsRefused) {
    startApplication(socketName());
    for (const QString& name :
         {QString::fromUtf8("\u200B"), QString(QChar(0xFEFF)), QString(2, QChar(0xFEFF))}) {
        launcher::CommandRequest start;
        start.tagName = name.toStdString();
        const IntentClient::Outcome outcome = send(start);
        ASSERT_EQ(outcome.kind, IntentClient::Outcome::Kind::answered);
        EXPECT_EQ(outcome.reply, (launcher::CommandReply{false, "Tag name cannot be empty"})) << name.size();
    }
    EXPECT_TRUE(running().isEmpty());
    EXPECT_TRUE(direct().getAllTags().isEmpty());
}

TEST_F(WidgetIntentHostTest, StopAllIsAnnouncedBeforeItsWritesAndTheStateHidesTheTimersAtOnce) {
    direct().startTimer(std::nullopt, std::nullopt);
    direct().startTimer(std::nullopt, std::nullopt);
    startApplication(socketName());
    ASSERT_EQ(state->runningTimers().size(), 2);
    const QList<QUuid> ids = idsOf(running());
    NotificationLog log(notifications);
    std::optional<qsizetype> shownWhenStopping;
    std::optional<qsizetype> onDiskWhenStopping;
    QObject::connect(&notifications, &NotificationCenter::timersStopping, &log, [&](const QList<QUuid>&) {
        shownWhenStopping = state->runningTimers().size();
        onDiskWhenStopping = running().size();
    });

    const IntentClient::Outcome outcome =
        send(launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}});

    ASSERT_EQ(outcome.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_EQ(outcome.reply, (launcher::CommandReply{true, "Stopped 2 timer(s)"}));
    const QString joined = NotificationLog::joined(ids);
    EXPECT_EQ(log.entries,
              (QStringList{"stopping:" + joined, "stopped:" + joined, QStringLiteral("dataChanged")}));
    EXPECT_EQ(shownWhenStopping, 0) << "the state hid the timers inside the notification";
    EXPECT_EQ(onDiskWhenStopping, 2) << "before any stop was written";
    EXPECT_TRUE(waitForRunning(0));
}

TEST_F(WidgetIntentHostTest, AFailedStopAllReportsTheErrorAndTheStateShowsTheTimersThatStillRun) {
    for (int i = 0; i < 3; ++i)
        direct().startTimer(std::nullopt, std::nullopt);
    const QList<QUuid> order = idsOf(running());
    // The first stop fails: nothing on disk changes, so no change poll would ever reload.
    faults().failUpdatesOf.insert(order[0]);
    startApplication(socketName());
    ASSERT_EQ(state->runningTimers().size(), 3);

    const IntentClient::Outcome outcome =
        send(launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}});

    ASSERT_EQ(outcome.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_FALSE(outcome.reply.succeeded);
    EXPECT_TRUE(QString::fromStdString(outcome.reply.text)
                    .startsWith(QStringLiteral("Stopped 2 timer(s). Could not stop “Untagged” (started ")))
        << outcome.reply.text;
    EXPECT_EQ(idsOf(running()), QList<QUuid>{order[0]}) << "the others stop all the same";
    // Every announced timer left the state on "stopping"; only the reload asked for after the
    // failure brings back the one that runs on.
    EXPECT_TRUE(waitForRunning(1)) << "running timers shown: " << state->runningTimers().size();
}

TEST_F(WidgetIntentHostTest, ALoadThatReadBeforeTheStopDoesNotBringTheTimersBack) {
    direct().startTimer(std::nullopt, std::nullopt);
    direct().startTimer(std::nullopt, std::nullopt);
    auto executor = std::make_shared<ManualExecutor>();
    const auto settle = [&] {
        for (int round = 0; round < 200; ++round) {
            QCoreApplication::processEvents();
            if (executor->runAll() == 0) {
                QCoreApplication::processEvents();
                if (executor->pending() == 0 && !state->isLoading())
                    return;
            }
        }
        ADD_FAILURE() << "the state never settled";
    };
    AppStateEnvironment env = environment();
    env.makeServices = [executor](const QString& path) {
        return ServiceGraph::forFolder(path, {executor, {}, {}});
    };
    state = std::make_unique<AppState>(location, env);
    state->loadData();
    settle();
    ASSERT_EQ(state->runningTimers().size(), 2);

    // A reload reads both timers as running; its result has not reached the state yet.
    state->loadData();
    ASSERT_GT(executor->runAll(), 0);

    qsizetype mostShownAfterStop = 0;
    QObject::connect(state.get(), &AppState::runningTimersChanged, &notifications, [&] {
        mostShownAfterStop = std::max(mostShownAfterStop, state->runningTimers().size());
    });
    // The stop runs to its end at once on its own graph.
    const auto stopped = finish(IntentRunner::run(
        launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}}));
    ASSERT_EQ(stopped.value, QStringLiteral("Stopped 2 timer(s)"));
    EXPECT_TRUE(state->runningTimers().isEmpty());

    settle();
    EXPECT_EQ(mostShownAfterStop, 0) << "the earlier load must not show the stopped timers again";
    EXPECT_TRUE(state->runningTimers().isEmpty());
}

TEST_F(WidgetIntentHostTest, RefusesMalformedAndOverlongRequests) {
    startApplication(socketName());
    const auto exchange = [&](const QByteArray& bytes) {
        std::packaged_task<std::string()> task([bytes, name = host->socketName()] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(2000))
                return std::string("no connection");
            socket.write(bytes);
            socket.waitForBytesWritten(2000);
            QByteArray answer;
            while (!answer.contains('\n') && socket.waitForReadyRead(5000))
                answer += socket.readAll();
            return answer.toStdString();
        });
        auto answer = task.get_future();
        std::thread client(std::move(task));
        spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        client.join();
        return answer.get();
    };
    EXPECT_EQ(launcher::CommandReply::decode(exchange("{\"intent\":\"formatDisk\"}\n")),
              (launcher::CommandReply{false, "The request is not understood"}));
    EXPECT_EQ(
        launcher::CommandReply::decode(exchange(QByteArray(WidgetIntentHost::maxRequestBytes + 10, 'x'))),
        (launcher::CommandReply{false, "The request is too long"}));
    // A whole line that arrives at once (a tag name pasted from a file) is just as long.
    EXPECT_EQ(launcher::CommandReply::decode(
                  exchange(QByteArray(WidgetIntentHost::maxRequestBytes + 10, 'x') + '\n')),
              (launcher::CommandReply{false, "The request is too long"}));
    EXPECT_TRUE(running().isEmpty());

    // A client that sends half a request and waits does not hold up the others.
    QLocalSocket silent;
    silent.connectToServer(host->socketName());
    ASSERT_TRUE(silent.waitForConnected(2000));
    silent.write("{\"intent\":");
    silent.flush();
    const IntentClient::Outcome stopped =
        send(launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}});
    EXPECT_EQ(stopped.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(stopped.reply.succeeded) << stopped.reply.text;
}

TEST_F(WidgetIntentHostTest, ASecondHostDoesNotTakeOverALiveSocketButReplacesAStaleOne) {
    startApplication(socketName());
    WidgetIntentHost second(socketName());
    EXPECT_FALSE(second.listen());
    host.reset();

    // What a process that ended left behind at the socket's path.
    QFile leftover(socketName());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    WidgetIntentHost third(socketName());
    EXPECT_TRUE(third.listen());
}

// `quorva timer stop-all` reaching the running application just after a key was typed into a timer's
// editor: the edit, which would have been saved a moment later, is written before the stop.
TEST_F(WidgetIntentHostTest, AStopFromAnotherProcessFirstWritesTheEditsTypedInTheApplication) {
    const TimeRecord timer = direct().startTimer(std::nullopt, std::nullopt);
    startApplication(socketName());
    // What a record editor registers: the typed comment, written when asked.
    QObject editor;
    int asked = 0;
    state->addPendingEditsWriter(&editor, [&]() -> QCoro::Task<> {
        ++asked;
        TimeRecord edited = state->runningTimers().first();
        edited.setComment(QStringLiteral("typed just now"));
        co_await state->updateRecordThrowing(edited);
    });

    const IntentClient::Outcome outcome =
        send(launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}});
    ASSERT_EQ(outcome.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_EQ(outcome.reply, (launcher::CommandReply{true, "Stopped 1 timer(s)"}));
    EXPECT_EQ(asked, 1);
    const QList<TimeRecord> stored = all();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().endTime());
    EXPECT_EQ(stored.first().comment(), QStringLiteral("typed just now"));
    ASSERT_TRUE(waitForRunning(0));
}

// As the application runs it: the host on a thread of its own writes and answers a start while the
// main thread, where the state lives, is busy (building a timer's editor, say); the state follows once
// that thread is free. A stop waits for it, to write the edits typed there and hide the timers first.
TEST_F(WidgetIntentHostTest, OnItsOwnThreadTheHostAnswersAStartWhileTheMainThreadIsBusy) {
    startApplicationWithHostThread(socketName());
    NotificationLog log(notifications);

    launcher::CommandRequest start;
    start.tagName = "Work";
    std::future<IntentClient::Outcome> started = sendInBackground(start, socketName());
    // This thread does not serve while it waits.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const IntentClient::Outcome startOutcome = started.get();
    ASSERT_EQ(startOutcome.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(startOutcome.reply.text.starts_with("Timer started at ")) << startOutcome.reply.text;
    EXPECT_EQ(running().size(), 1) << "written before the answer";
    EXPECT_TRUE(state->runningTimers().isEmpty()) << "the state hears of it once its thread is free";
    ASSERT_TRUE(waitForRunning(1));
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("dataChanged")});

    QObject editor;
    int asked = 0;
    state->addPendingEditsWriter(&editor, [&]() -> QCoro::Task<> {
        ++asked;
        TimeRecord edited = state->runningTimers().first();
        edited.setComment(QStringLiteral("typed just now"));
        co_await state->updateRecordThrowing(edited);
    });
    std::optional<qsizetype> shownWhenStopping;
    std::optional<qsizetype> onDiskWhenStopping;
    QObject::connect(&notifications, &NotificationCenter::timersStopping, &log, [&](const QList<QUuid>&) {
        shownWhenStopping = state->runningTimers().size();
        onDiskWhenStopping = running().size();
    });
    const QList<QUuid> ids = idsOf(running());
    std::future<IntentClient::Outcome> stopped = sendInBackground(
        launcher::CommandRequest{launcher::CommandRequest::Kind::stopTimer, {}, {}, {}, {}}, socketName());
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the stop waits for the state's thread";
    EXPECT_EQ(running().size(), 1);
    ASSERT_TRUE(
        spinUntil([&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const IntentClient::Outcome stopOutcome = stopped.get();
    ASSERT_EQ(stopOutcome.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_EQ(stopOutcome.reply, (launcher::CommandReply{true, "Stopped 1 timer(s)"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shownWhenStopping, 0) << "the state hid the timer inside the notification";
    EXPECT_EQ(onDiskWhenStopping, 1) << "before the stop was written";
    const QList<TimeRecord> stored = all();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().endTime());
    EXPECT_EQ(stored.first().comment(), QStringLiteral("typed just now"));
    ASSERT_TRUE(waitForRunning(0));
    // The change notice comes a moment after the answer, in case more commands follow.
    ASSERT_TRUE(spinUntil([&] { return log.entries.size() == 4; }));
    const QString joined = NotificationLog::joined(ids);
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("dataChanged"), "stopping:" + joined,
                                        "stopped:" + joined, QStringLiteral("dataChanged")}));
}

launcher::CommandRequest startRequest() {
    launcher::CommandRequest start;
    start.kind = launcher::CommandRequest::Kind::startTimer;
    return start;
}

// A peer holding many connections open, as a burst of 200 commands does: the host keeps a bounded
// number, closes the rest at once, and answers again as soon as they go.
TEST_F(WidgetIntentHostTest, ConnectionsBeyondTheBoundAreClosedAndCommandsArriveOnceTheyGo) {
    startApplication(socketName());
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < 200; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(socketName());
    }
    const auto closed = [&] {
        return std::count_if(held.begin(), held.end(), [](const std::unique_ptr<QLocalSocket>& socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        });
    };
    EXPECT_TRUE(spinUntil([&] {
        return host->openConnections() == WidgetIntentHost::maxConnections &&
               closed() == 200 - WidgetIntentHost::maxConnections;
    })) << host->openConnections()
        << " open, " << closed() << " closed";
    EXPECT_TRUE(host->isListening());
    // A command meanwhile is told it was refused, and is not carried out.
    const IntentClient::Outcome refused = send(startRequest());
    ASSERT_EQ(refused.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_EQ(refused.reply, (launcher::CommandReply{false, WidgetIntentHost::busyMessage.toStdString()}));
    EXPECT_TRUE(running().isEmpty());

    held.clear();
    ASSERT_TRUE(spinUntil([&] { return host->openConnections() == 0; }));
    const IntentClient::Outcome started = send(startRequest());
    ASSERT_EQ(started.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(started.reply.succeeded) << started.reply.text;
}

// The socket file removed (a tidy-up of the runtime folder): the host listens again, says so, and
// commands reach it instead of starting a second copy of the application.
TEST_F(WidgetIntentHostTest, TheHostListensAgainWhenItsSocketFileIsRemoved) {
    LogCapture log;
    startApplication(socketName());
    // Its folder announces the removal: nothing wakes the host on a timer meanwhile.
    EXPECT_FALSE(host->isPollingListener());
    ASSERT_TRUE(QFile::remove(socketName()));
    ASSERT_TRUE(
        spinUntil([&] { return QFileInfo(socketName()).exists(); }, WidgetIntentHost::listenerCheckMs / 2));
    EXPECT_TRUE(log.contains(QStringLiteral("was removed or replaced; listening again")));
    EXPECT_FALSE(host->isPollingListener());
    const IntentClient::Outcome started = send(startRequest());
    ASSERT_EQ(started.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(started.reply.succeeded);
}

// The process out of file descriptors when a client connects: accepting fails and Qt closes the
// listener and removes its file. Once descriptors are free again the host listens anew.
TEST_F(WidgetIntentHostTest, TheHostListensAgainAfterRunningOutOfFileDescriptors) {
    LogCapture log;
    startApplication(socketName());
    QLocalSocket client;
    client.connectToServer(socketName());
    ASSERT_TRUE(client.waitForConnected(2000));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, entry.toInt());
    struct rlimit exhausted = saved;
    exhausted.rlim_cur = rlim_t(highest) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
        fillers.push_back(fd);
    // The closed listener's own descriptor may be enough to listen again at once, as its folder
    // announces the socket file gone: the log tells that it closed.
    const bool closedByQt =
        spinUntil([&] { return !host->isListening() || log.contains(QStringLiteral("closed")); }, 5000);
    for (const int fd : fillers)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(closedByQt) << "accepting without a free descriptor closes the listener";

    ASSERT_TRUE(spinUntil([&] { return host->isListening() && QFileInfo(socketName()).exists(); },
                          4 * WidgetIntentHost::listenerCheckMs));
    EXPECT_TRUE(log.contains(QStringLiteral("closed")) && log.contains(QStringLiteral("listening again")));
    EXPECT_FALSE(host->isPollingListener());
    const IntentClient::Outcome started = send(startRequest());
    ASSERT_EQ(started.kind, IntentClient::Outcome::Kind::answered);
    EXPECT_TRUE(started.reply.succeeded);
}

} // namespace
} // namespace quorva
