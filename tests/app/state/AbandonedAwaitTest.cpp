// Work still awaited when its owner goes away: the awaiting coroutines unwind at once, their frames
// are freed, and the work finishing later resumes nothing.

#include "AppStateTestSupport.h"

#include "app/state/FutureAwaiter.h"

#include <QPromise>

using namespace quorva;
using namespace quorva::test;

namespace {

// Lives in the test and is reached by pointer, because it is read after the coroutine frames are
// gone. Both coroutines set the same resumed flag, so false means that neither got past its await.
struct Trace {
    bool innerFreed = false;
    bool outerFreed = false;
    bool resumed = false;
    bool handledAsFailure = false;
};

// Marks its frame freed when the coroutine holding it is destroyed.
struct FrameSentinel {
    bool* freed;
    ~FrameSentinel() { *freed = true; }
};

QCoro::Task<int> awaitWork(QObject* context, QFuture<int> work, Trace* trace) {
    // As a local of the coroutine, this is destroyed when the frame is torn down in mid-await and
    // also when the body ends normally.
    FrameSentinel sentinel{&trace->innerFreed};
    try {
        const int value = co_await awaitOn(context, work);
        trace->resumed = true;
        co_return value;
    } catch (const ServiceError&) {
        // Abandoning an await must not look like a failed service call, or error handling would
        // run for an owner that is gone. This flag catches that.
        trace->handledAsFailure = true;
    }
    co_return -1;
}

// Waits on the inner coroutine and not on the context, so it can be freed only if the unwinding
// passes from the awaited coroutine to its awaiter.
QCoro::Task<> awaitAwaitingWork(QObject* context, QFuture<int> work, Trace* trace) {
    FrameSentinel sentinel{&trace->outerFreed};
    co_await awaitWork(context, work, trace);
    trace->resumed = true;
}

struct AbandonCase {
    const char* name;
    bool keepTask;          // the caller still holds the outer task, as a caller that awaits later does
    bool abandonExplicitly; // abandonPendingAwaits() before the context is deleted
};

class AbandonedAwait : public testing::TestWithParam<AbandonCase> {};

} // namespace

TEST_P(AbandonedAwait, UnwindsEveryAwaitingCoroutineAndNeverResumesThem) {
    const AbandonCase& abandon = GetParam();
    QPromise<int> promise;
    promise.start();
    auto context = std::make_unique<QObject>();
    Trace trace;
    // Filled only in the case that keeps the task. Otherwise the task is dropped at once and the
    // coroutine stays suspended without a holder.
    std::optional<QCoro::Task<>> held;
    if (abandon.keepTask)
        held.emplace(awaitAwaitingWork(context.get(), promise.future(), &trace));
    else
        awaitAwaitingWork(context.get(), promise.future(), &trace);
    QCoreApplication::processEvents();
    // Guards the later checks: the await must still be pending here, or there would be nothing to
    // abandon.
    ASSERT_FALSE(trace.innerFreed);

    if (abandon.abandonExplicitly) {
        // Frees the frames while the context is still alive, and leaves no helper objects among
        // its children.
        abandonPendingAwaits(context.get());
        EXPECT_TRUE(trace.innerFreed);
        EXPECT_TRUE(context->children().isEmpty());
    }
    // In the other cases deleting the context is what ends the awaits, and it has to happen within
    // this call, with no event loop turn.
    context.reset();
    EXPECT_TRUE(trace.innerFreed);
    EXPECT_TRUE(trace.outerFreed);
    // The held task now refers to a coroutine that has already unwound, so letting go of it must
    // do no harm.
    held.reset();

    // The work finishes late, and the loop turns once more so that any leftover notification would
    // show up as a resumption.
    promise.addResult(7);
    promise.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(trace.resumed);
    EXPECT_FALSE(trace.handledAsFailure);
}

INSTANTIATE_TEST_SUITE_P(Owners, AbandonedAwait,
                         testing::Values(AbandonCase{"DroppedTask", false, false},
                                         AbandonCase{"HeldTask", true, false},
                                         AbandonCase{"AbandonedByTheOwner", false, true}),
                         [](const testing::TestParamInfo<AbandonCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AbandonedAwaitFinished, AnAwaitThatAlreadyResumedIsLeftAlone) {
    QPromise<int> promise;
    promise.start();
    QObject context;
    Trace trace;
    QCoro::Task<int> task = awaitWork(&context, promise.future(), &trace);
    promise.addResult(7);
    promise.finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(trace.resumed);
    EXPECT_TRUE(trace.innerFreed);
    // This await has completed and its frame is gone, so abandoning the context's awaits finds
    // nothing to unwind.
    abandonPendingAwaits(&context);
    EXPECT_FALSE(trace.handledAsFailure);
}

namespace {

enum class InFlight { load, externalChange, tagCreation };

// Only the outer flag is used here, since the inner frames belong to AppState. It reports whether
// their unwinding reaches a coroutine outside the state.
QCoro::Task<> awaitState(AppState* state, InFlight work, Trace* trace) {
    FrameSentinel sentinel{&trace->outerFreed};
    switch (work) {
    case InFlight::load:
        co_await state->loadData();
        break;
    case InFlight::externalChange:
        co_await state->reloadFromExternalChanges();
        break;
    case InFlight::tagCreation:
        co_await state->createTag(QStringLiteral("Home"));
        break;
    }
    trace->resumed = true;
}

class StateDestroyedUnderWork : public StateOnFolder, public testing::WithParamInterface<InFlight> {
protected:
    void SetUp() override {
        StateOnFolder::SetUp();
        // The tag is written before start(), so the state comes up on a folder that already holds
        // data.
        HybridStorageService seed(folder, QTimeZone::utc());
        seed.saveTags({Tag(QUuid::createUuid(), "Work", "#000000", utc(2025, 1, 1), false)});
        start();
    }
};

} // namespace

// Quitting while storage work is queued: the state's coroutines (and those awaiting them) end with
// it instead of waiting for ever, and the work finishing afterwards touches nothing that is gone.
TEST_P(StateDestroyedUnderWork, FreesTheCoroutinesAndNeverResumesThem) {
    Trace trace;
    // The task is dropped on purpose, so nothing in the test keeps the coroutine alive.
    awaitState(state.get(), GetParam(), &trace);
    deliver();
    // Without queued work the state would be destroyed while idle and the test would prove
    // nothing.
    ASSERT_GT(executor().pending(), 0);
    ASSERT_FALSE(trace.outerFreed);

    state.reset();
    EXPECT_TRUE(trace.outerFreed);

    settle();
    // Sent after the state is gone, to show that a change notice no longer reaches it or wakes the
    // coroutine.
    notifications.postDataChanged();
    deliver();
    EXPECT_FALSE(trace.resumed);
}

INSTANTIATE_TEST_SUITE_P(Work, StateDestroyedUnderWork,
                         testing::Values(InFlight::load, InFlight::externalChange, InFlight::tagCreation),
                         [](const testing::TestParamInfo<InFlight>& info) {
                             switch (info.param) {
                             case InFlight::load:
                                 return std::string("Load");
                             case InFlight::externalChange:
                                 return std::string("ExternalChange");
                             case InFlight::tagCreation:
                                 return std::string("TagCreation");
                             }
                             return std::string();
                         });
