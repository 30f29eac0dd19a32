#include "MainViewSupport.h"

namespace quorva::test {
namespace {

using NewTimerSheetOnFolder = MainViewOnFolder;

TEST_F(NewTimerSheetOnFolder, StartsOnceOnADoubleActivationWithTheTrimmedTag) {
    run(state->createTagThrowing(QStringLiteral("Work")));
    ASSERT_TRUE(show("ContentView"));
    QMetaObject::invokeMethod(harness.find("viewUnderTest"), "openNewTimer");
    harness.processEvents(50);
    QQuickItem* tag = harness.require("newTimerTagField");
    ASSERT_TRUE(tag);
    QQmlProperty::write(tag, "text", QStringLiteral("work "));
    QQmlProperty::write(harness.find("newTimerCommentField"), "text", QStringLiteral(" notes "));
    QQuickItem* startButton = harness.require("newTimerStartButton");
    harness.click(startButton);
    // The first start is still waiting for storage; a second activation must not start another.
    EXPECT_FALSE(startButton->isEnabled());
    QMetaObject::invokeMethod(harness.find("newTimerSheet"), "start");
    harness.pressKey(Qt::Key_Return);
    settle();

    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->tags().size(), 1);
    EXPECT_EQ(state->runningTimers().first().tagId(), state->tags().first().id());
    EXPECT_EQ(state->runningTimers().first().comment(), QStringLiteral(" notes "));
    harness.processEvents(400);
    EXPECT_FALSE(harness.item("newTimerSheet") && harness.item("newTimerSheet")->isVisible());
}

// The tag input is the editor's: the tags as chips in their colours, a click on one picks it.
TEST_F(NewTimerSheetOnFolder, AChipPicksItsTagAndTheFieldsStartEmptyEachTime) {
    run(state->createTagThrowing(QStringLiteral("Work")));
    run(state->createTagThrowing(QStringLiteral("Home")));
    ASSERT_TRUE(show("ContentView"));
    QObject* view = harness.find("viewUnderTest");
    QMetaObject::invokeMethod(view, "openNewTimer");
    harness.processEvents(50);
    QQuickItem* chip = harness.require("tagChip-Home");
    ASSERT_TRUE(chip);
    harness.click(chip);
    EXPECT_EQ(harness.require("tagNameField")->property("text").toString(), QStringLiteral("Home"));
    harness.click("newTimerStartButton");
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    ASSERT_TRUE(state->runningTimers().first().tagId());
    EXPECT_EQ(state->tagsByID().find(*state->runningTimers().first().tagId())->name(), QStringLiteral("Home"));
    harness.processEvents(400);
    QMetaObject::invokeMethod(view, "openNewTimer");
    harness.processEvents(50);
    EXPECT_TRUE(harness.require("tagNameField")->property("text").toString().isEmpty()) << "a new sheet starts empty";
    EXPECT_TRUE(harness.require("tagChip-Work"));
}

TEST_F(NewTimerSheetOnFolder, EmptyFieldsStartAnUntaggedTimer) {
    ASSERT_TRUE(show("ContentView"));
    QMetaObject::invokeMethod(harness.find("viewUnderTest"), "openNewTimer");
    harness.processEvents(50);
    harness.click("newTimerStartButton");
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_FALSE(state->runningTimers().first().tagId());
    EXPECT_FALSE(state->runningTimers().first().comment());
    EXPECT_TRUE(state->tags().isEmpty());
}

} // namespace
} // namespace quorva::test
