#include "app/shell/FirstFrameWarmUp.h"
#include "shared/utilities/LocaleDateFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace quorva {
namespace {

// Runs `launch` on a thread of its own: whether it ended within the bound, which only a warm-up
// that waits for what never comes exceeds. A launch that did not end is left to its thread.
bool endsOnItsOwn(std::function<void()> launch) {
    std::packaged_task<void()> task(std::move(launch));
    std::future<void> ended = task.get_future();
    std::thread(std::move(task)).detach();
    return ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

// A launch that ends before its application object is made (a second launch, a usage error) must
// not wait for it; one that made it reads the fonts and icons too, and ends all the same; ending
// twice is ending once.
TEST(FirstFrameWarmUp, EndsWithOrWithoutTheApplicationObject) {
    EXPECT_TRUE(endsOnItsOwn([] { FirstFrameWarmUp withoutApplication; }))
        << "going out of scope without an application object waited for one";
    EXPECT_TRUE(endsOnItsOwn([] {
        FirstFrameWarmUp finishedTwice;
        finishedTwice.finish();
        finishedTwice.finish();
    })) << "finishing without an application object waited for one";
    EXPECT_TRUE(endsOnItsOwn([] {
        FirstFrameWarmUp withApplication;
        withApplication.applicationMade();
        withApplication.finish();
    })) << "finishing with the application object did not end";
}

// What it reads leaves the answers as they were: the date patterns of the locale it warmed and of
// any other.
TEST(FirstFrameWarmUp, LeavesTheDatePatternsAsTheyAre) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    FirstFrameWarmUp warmUp;
    warmUp.applicationMade();
    warmUp.finish();
    EXPECT_EQ(LocaleDateFormat::bestPattern(QStringLiteral("yMd"), english), QStringLiteral("M/d/y"));
    EXPECT_EQ(LocaleDateFormat::bestPattern(QStringLiteral("yMd"), german), QStringLiteral("d.M.y"));
    EXPECT_EQ(LocaleDateFormat::bestPattern(QStringLiteral("yMd"), english), QStringLiteral("M/d/y"));
}

} // namespace
} // namespace quorva
