// The bridge that hands the state's command results to QML callbacks and to C++ controllers.

#include <QCoro/QCoroTask>
#include <QPointer>

#include <gtest/gtest.h>

#include "QuickTestSupport.h"
#include "app/shell/CommandAwait.h"
#include "app/state/CommandResult.h"

namespace quorva {
namespace {

TEST(Await, CallsBackWithTheErrorTextOnceFinished) {
    test::QuickHarness harness;
    auto* pending = new CommandResult;
    auto* done = new CommandResult;
    // Completed before the QML loads, so Await.then meets one result that has already finished and
    // one that is still open.
    done->complete(QStringLiteral("Tag name cannot be empty"));
    ASSERT_TRUE(
        harness.load(QStringLiteral(R"(
import QtQuick
import Quorva
Window {
    property var pending
    property var done
    property string pendingAnswer: "waiting"
    property string doneAnswer: "waiting"
    Component.onCompleted: {
        Await.then(pending, function (error) { pendingAnswer = "answered:" + error })
        Await.then(done, function (error) { doneAnswer = error })
    }
})"),
                     {{QStringLiteral("pending"), QVariant::fromValue(static_cast<QObject*>(pending))},
                      {QStringLiteral("done"), QVariant::fromValue(static_cast<QObject*>(done))}}));
    QObject* root = harness.root();
    // Read straight after loading with no wait, so the callback for a finished result must have
    // run by then.
    EXPECT_EQ(root->property("doneAnswer").toString(), QStringLiteral("Tag name cannot be empty"));
    EXPECT_EQ(root->property("pendingAnswer").toString(), QStringLiteral("waiting"));
    // Completing with nullopt means no error. The callback must then receive an empty string: null
    // or undefined would turn the answer into "answered:null" or "answered:undefined".
    pending->complete(std::nullopt);
    EXPECT_EQ(root->property("pendingAnswer").toString(), QStringLiteral("answered:"));
    delete pending;
    delete done;
}

// The QPointer is copied into the coroutine frame, but answer and finished are raw pointers to the
// caller's locals, which must outlive the coroutine. Setting finished last means that once it is
// true, answer is already written.
QCoro::Task<> awaitInto(QPointer<CommandResult> result, std::optional<QString>* answer, bool* finished) {
    *answer = co_await CommandAwait::errorOf(result);
    *finished = true;
}

TEST(Await, ControllersCoAwaitTheSameResults) {
    CommandResult result;
    std::optional<QString> answer;
    bool finished = false;
    // A QCoro task starts at once and runs to its first suspension, here the co_await on the open
    // result, so finished is still false below.
    auto task = awaitInto(&result, &answer, &finished);
    EXPECT_FALSE(finished);
    result.complete(QStringLiteral("disk full"));
    test::QuickHarness harness;
    // Waits on the flag instead of assuming that complete() resumes the coroutine before it
    // returns.
    EXPECT_TRUE(harness.waitFor([&] { return finished; }));
    EXPECT_EQ(answer, QStringLiteral("disk full"));
}

} // namespace
} // namespace quorva
