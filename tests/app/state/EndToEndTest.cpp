#include "AppStateTestSupport.h"

#include <QDeadlineTimer>

using namespace quorva;
using namespace quorva::test;
using namespace std::chrono_literals;

namespace {

// Waits for real worker threads by running the event loop until the condition holds.
bool eventually(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace

// The application and an intent each hold a state with services of their own on one folder, on
// their own worker threads; a timer started by one shows in the other as soon as the folder announces
// the write, with the clock standing still (no change poll).
TEST(EndToEnd, ATimerStartedByOneStateAppearsInTheOtherWithoutAPoll) {
    QTemporaryDir root;
    FixedLocation location;
    location.folder = root.filePath("Quorva");
    QDir().mkpath(location.folder);
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    NotificationCenter appCenter, intentCenter;

    const auto environment = [&](NotificationCenter* center) {
        AppStateEnvironment env;
        env.clock = clock;
        env.notifications = center;
        env.appGroupSettings = std::make_shared<QSettings>(root.filePath("group.conf"), QSettings::IniFormat);
        return env;
    };
    AppState app(location, environment(&appCenter));
    AppState intent(location, environment(&intentCenter));

    bool appLoaded = false, intentLoaded = false;
    // Named, so that the coroutines' captures outlive their suspensions.
    auto loadApp = [&]() -> QCoro::Task<> {
        co_await app.loadData();
        appLoaded = true;
    };
    auto loadIntent = [&]() -> QCoro::Task<> {
        co_await intent.loadData();
        intentLoaded = true;
    };
    loadApp();
    loadIntent();
    ASSERT_TRUE(eventually([&] { return appLoaded && intentLoaded; }));

    bool started = false;
    auto start = [&]() -> QCoro::Task<> {
        co_await intent.startTimer(std::nullopt, QString("from a shortcut"));
        started = true;
    };
    start();
    ASSERT_TRUE(eventually([&] { return started; }));
    ASSERT_EQ(intent.runningTimers().size(), 1);
    ASSERT_TRUE(eventually([&] { return app.runningTimers().size() == 1 && !app.isLoading(); }));
    EXPECT_EQ(app.runningTimers()[0].id(), intent.runningTimers()[0].id());
    EXPECT_EQ(app.runningTimers()[0].comment(), std::optional<QString>("from a shortcut"));
}
