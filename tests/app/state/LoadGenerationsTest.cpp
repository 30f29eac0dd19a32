// Which of several overlapping loads may show what it read, and when the first one shown is drawn.

#include "AppStateTestSupport.h"

#include "app/state/LoadGenerations.h"

#include <QPromise>

using namespace quorva;
using namespace quorva::test;

namespace {

class Generations : public testing::Test {
protected:
    LoadGenerations loads;
    int loadingChanged = 0;

    void SetUp() override {
        QObject::connect(&loads, &LoadGenerations::isLoadingChanged, [this] { ++loadingChanged; });
    }
};

} // namespace

TEST_F(Generations, LoadingLastsUntilEveryLoadBegunHasEnded) {
    EXPECT_FALSE(loads.isLoading());
    loads.begin();
    loads.begin();
    EXPECT_TRUE(loads.isLoading());
    loads.end();
    EXPECT_TRUE(loads.isLoading());
    EXPECT_EQ(loadingChanged, 1);
    loads.end();
    EXPECT_FALSE(loads.isLoading());
    EXPECT_EQ(loadingChanged, 2);
}

// Loads overlap freely: the one begun later wins even when the earlier one finishes last.
TEST_F(Generations, AnOlderLoadFinishingLastShowsNothing) {
    const qint64 older = loads.begin();
    const qint64 newer = loads.begin();
    EXPECT_FALSE(loads.isNewest(older));
    EXPECT_TRUE(loads.isNewest(newer));
    EXPECT_TRUE(loads.mayShow(newer));
    EXPECT_TRUE(loads.show(newer)) << "the first load shown";
    EXPECT_TRUE(loads.isShown(newer));
    EXPECT_FALSE(loads.mayShow(older));
    EXPECT_FALSE(loads.mayShow(newer)) << "shown once";

    // An outside change merged while a load reads: the load may show what it read, but is no
    // longer the newest, so it does not decide the storage warnings.
    const qint64 reading = loads.begin();
    loads.outdate();
    EXPECT_TRUE(loads.mayShow(reading));
    EXPECT_FALSE(loads.isNewest(reading));
    EXPECT_FALSE(loads.show(reading));
}

// A timer started while a load was reading: that load's lists lack it and it runs again; a load
// begun after the start has read it.
TEST_F(Generations, ALoadBegunBeforeALocalChangeMustRunAgain) {
    const qint64 before = loads.begin();
    EXPECT_FALSE(loads.changedLocallySince(before));
    loads.noteLocalChange();
    EXPECT_TRUE(loads.changedLocallySince(before));
    const qint64 after = loads.begin();
    EXPECT_FALSE(loads.changedLocallySince(after));
}

// The reads the first screen does not need wait until the window has drawn the first load shown;
// before that, and without views, only for the events already waiting.
TEST_F(Generations, TheFirstLoadShownWaitsForTheViewsToDrawIt) {
    auto drawn = std::make_shared<QPromise<void>>();
    drawn->start();
    int asked = 0;
    loads.setViewsDrawn([drawn, &asked] {
        ++asked;
        return drawn->future();
    });
    QFuture<void> beforeShown = loads.firstLoadDrawn();
    EXPECT_FALSE(loads.viewsDrawFirstLoad());
    deliver();
    EXPECT_TRUE(beforeShown.isFinished());
    EXPECT_EQ(asked, 0);

    EXPECT_TRUE(loads.show(loads.begin()));
    EXPECT_FALSE(loads.show(loads.begin()));
    EXPECT_EQ(asked, 1) << "asked once, for the first load shown";
    EXPECT_TRUE(loads.viewsDrawFirstLoad());
    QFuture<void> frame = loads.firstLoadDrawn();
    deliver();
    EXPECT_FALSE(frame.isFinished());
    drawn->finish();
    EXPECT_TRUE(frame.isFinished());
    EXPECT_TRUE(loads.firstLoadDrawn().isFinished());
}

TEST_F(Generations, WithoutViewsTheFirstLoadIsDrawnOnceTheWaitingEventsAreHandled) {
    EXPECT_TRUE(loads.show(loads.begin()));
    EXPECT_FALSE(loads.viewsDrawFirstLoad());
    QFuture<void> drawn = loads.firstLoadDrawn();
    EXPECT_FALSE(drawn.isFinished());
    deliver();
    EXPECT_TRUE(drawn.isFinished());
    EXPECT_FALSE(drawn.isCanceled());
}
