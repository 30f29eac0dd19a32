#include "QuickTestSupport.h"

#include <QQmlProperty>
#include <QTemporaryDir>

#include "../AppTestSupport.h"
#include "app/shell/AppContext.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

namespace quorva::test {
namespace {

class MainWindowOnFolder : public testing::Test {
protected:
    QTemporaryDir root;
    FixedLocation location;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;

    void SetUp() override {
        location.folder = root.path();
        state = std::make_unique<AppState>(location);
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
    }
};

TEST_F(MainWindowOnFolder, ShowsHowManyTimersRun) {
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QQuickItem* count = harness.require(QStringLiteral("runningTimersCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(QQmlProperty::read(count, QStringLiteral("text")).toString(), QStringLiteral("Running timers: 0"));
}

using ScreenshotsMainWindow = MainWindowOnFolder;

TEST_F(ScreenshotsMainWindow, Empty) {
    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    if (const QString path = screenshotPath(QStringLiteral("main-window-empty.png")); !path.isEmpty()) {
        EXPECT_TRUE(harness.saveImage(path));
    }
}

} // namespace
} // namespace quorva::test
