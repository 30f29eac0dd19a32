#include "app/shell/FirstFrameWarmUp.h"
#include "shared/utilities/LocaleDateFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace quorva {
namespace {

// A launch that ends before its application object is made (a second launch, a usage error) must
// not wait for it (a wait here would hang the test until its time runs out); one that made it
// reads the fonts and icons too, and ends all the same.
TEST(FirstFrameWarmUp, EndsWithOrWithoutTheApplicationObject) {
    { FirstFrameWarmUp withoutApplication; }
    {
        FirstFrameWarmUp finishedTwice;
        finishedTwice.finish();
        finishedTwice.finish();
    }
    FirstFrameWarmUp withApplication;
    withApplication.applicationMade();
    withApplication.finish();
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
