// The state the views reach: installed by the process (or a test) before the first view, and
// forgotten when it goes, so that a view made afterwards finds none rather than a dangling one.

#include "AppStateTestSupport.h"

#include "app/state/InstalledAppState.h"

using namespace quorva;
using namespace quorva::test;

namespace {

using InstalledState = StateOnFolder;

TEST_F(InstalledState, ViewsFindTheInstalledStateUntilItGoes) {
    start();
    installAppState(state.get());
    EXPECT_EQ(installedAppState(), state.get());
    EXPECT_EQ(&requiredAppState(), state.get());

    settle();
    state.reset();
    EXPECT_EQ(installedAppState(), nullptr) << "a state that has gone is not handed to a view";

    start();
    EXPECT_EQ(installedAppState(), nullptr) << "a new state is the views' only once installed";
    installAppState(state.get());
    EXPECT_EQ(installedAppState(), state.get());
    installAppState(nullptr);
    EXPECT_EQ(installedAppState(), nullptr);
}

} // namespace
