#include "QuickTestSupport.h"

#include <QQmlProperty>
#include <QTemporaryDir>

#include "../AppTestSupport.h"
#include "app/shell/AppContext.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

namespace quorva::test {
namespace {

TEST(MainWindow, ShowsHowManyTimersRun) {
    QTemporaryDir root;
    FixedLocation location;
    location.folder = root.path();
    AppState state(location);
    AppStateCommands commands(state);
    AppContext context(state, commands);
    AppContext::install(&context);

    QuickHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("import Quorva\nMainWindow {}")));
    QQuickItem* count = harness.require(QStringLiteral("runningTimersCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(QQmlProperty::read(count, QStringLiteral("text")).toString(), QStringLiteral("Running timers: 0"));
}

} // namespace
} // namespace quorva::test
