#pragma once

// A headless application state on the test's data folder, hearing the same notification centre as
// the intents, and a host that answers on a socket of the test's own.

#include "IntentTestSupport.h"

#include "app/intents/IntentClient.h"
#include "app/intents/IntentRunner.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/state/AppState.h"

#include <future>
#include <thread>

namespace quorva::test {

class HostedState : public IntentFolder {
protected:
    FixedLocation location;
    std::unique_ptr<AppState> state;
    std::unique_ptr<WidgetIntentHost> host;
    // The host on a thread of its own, as the application runs it.
    std::unique_ptr<IntentHostThread> hostThread;

    void SetUp() override {
        IntentFolder::SetUp();
        location.folder = folder;
    }
    void TearDown() override {
        WidgetIntentService::setLiveFactory({});
        WidgetIntentService::setPendingEditsWriter({});
        IntentRunner::setKeptAsideReader({});
        hostThread.reset();
        host.reset();
        // A load the notifications started last is let finish: a state destroyed under it leaves
        // its coroutine suspended for good, which the leak checker rightly reports.
        if (state)
            spinUntil([&] { return !state->isLoading(); });
        state.reset();
        IntentFolder::TearDown();
    }

    AppStateEnvironment environment() {
        AppStateEnvironment env;
        env.notifications = &notifications;
        env.appGroupSettings = appGroup;
        // The real store, failing where the test asked before the start (faults()).
        env.makeServices = [this](const QString& path) {
            auto storage = std::make_shared<FaultyFacade>(path);
            if (facade) {
                storage->failUpdatesOf = facade->failUpdatesOf;
                storage->failTagReads = facade->failTagReads;
            }
            return ServiceGraph::over(storage);
        };
        return env;
    }

    // As the application wires it: commands act through the state's own services, and a stop first
    // writes the edits typed in its editors.
    void serveCommandsThroughState() {
        WidgetIntentService::setLiveFactory(WidgetIntentService::throughGraph(
            [s = state.get()] { return s->sharedServices(); }, notifications, [this] { return appGroup; }));
        WidgetIntentService::setPendingEditsWriter([s = state.get()] { return s->writePendingEdits(); });
        IntentRunner::setKeptAsideReader(
            [s = state.get()] { return s->sharedServices().storage->published().kept; });
    }

    // The state loaded, the performer installed and the host listening on `socketName`.
    void startApplication(const QString& socketName, AppStateEnvironment env) {
        state = std::make_unique<AppState>(location, std::move(env));
        serveCommandsThroughState();
        WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
        host = std::make_unique<WidgetIntentHost>(socketName);
        ASSERT_TRUE(host->listen());
        finish(state->loadData());
    }
    void startApplication(const QString& socketName) { startApplication(socketName, environment()); }

    // The same with the host on a thread of its own.
    void startApplicationWithHostThread(const QString& socketName) {
        state = std::make_unique<AppState>(location, environment());
        serveCommandsThroughState();
        WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
        hostThread = std::make_unique<IntentHostThread>(socketName);
        ASSERT_TRUE(hostThread->listen());
        finish(state->loadData());
    }

    // Sends from another thread, as another process would, without serving meanwhile.
    static std::future<IntentClient::Outcome> sendInBackground(const launcher::CommandRequest& request,
                                                               const QString& socketName) {
        return std::async(std::launch::async,
                          [request, socketName] { return IntentClient::send(request, socketName, 20000); });
    }

    // Sends from another thread, as another process would, while this one serves.
    IntentClient::Outcome send(const launcher::CommandRequest& request) {
        std::packaged_task<IntentClient::Outcome()> task(
            [request, name = host->socketName()] { return IntentClient::send(request, name, 20000); });
        std::future<IntentClient::Outcome> outcome = task.get_future();
        std::thread client(std::move(task));
        spinUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        client.join();
        return outcome.get();
    }

    bool waitForRunning(qsizetype count) {
        return spinUntil([&] { return state->runningTimers().size() == count && !state->isLoading(); });
    }
};

} // namespace quorva::test
