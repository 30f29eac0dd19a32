#include "MainViewSupport.h"
#include "support/SmallDisk.h"

namespace quorva::test {
namespace {

// The sheet as its user meets it: in the main window, opened with its key, filled by typing and
// clicking, started with its button or Return.
class NewTimerSheetOnFolder : public MainViewOnFolder {
protected:
    bool openSheet() {
        if (!harness.window() && !harness.load(QStringLiteral("import Quorva\nMainWindow {}")))
            return false;
        settle();
        harness.pressKey(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QObject* sheet = harness.find("newTimerSheet");
        return sheet && harness.waitFor([&] { return sheet->property("opened").toBool(); });
    }
    // The running timers' editors have fields of the same names: the sheet's own.
    QQuickItem* inSheet(const QString& name) {
        QObject* sheet = harness.find("newTimerSheet");
        return sheet ? findInside(sheet->property("contentItem").value<QQuickItem*>(), name) : nullptr;
    }
    QString sheetText(const QString& name) {
        QQuickItem* item = inSheet(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool sheetShown() {
        QObject* sheet = harness.find("newTimerSheet");
        return sheet && sheet->property("visible").toBool();
    }
};

TEST_F(NewTimerSheetOnFolder, StartsOnceOnADoubleActivationWithTheTrimmedTag) {
    run(state->createTagThrowing(QStringLiteral("Work")));
    ASSERT_TRUE(openSheet());
    // The tag field has the keys as the sheet opens.
    harness.typeText(QStringLiteral("work "));
    EXPECT_EQ(sheetText("tagNameField"), QStringLiteral("work "));
    harness.click("newTimerCommentField");
    harness.typeText(QStringLiteral(" notes "));
    QQuickItem* startButton = harness.require("newTimerSheetConfirm");
    ASSERT_TRUE(startButton);
    EXPECT_EQ(startButton->property("text").toString(), QStringLiteral("Start"));
    harness.click(startButton);
    // The first start is still waiting for storage; a second activation must not start another.
    EXPECT_FALSE(startButton->isEnabled());
    harness.click(startButton);
    harness.pressKey(Qt::Key_Return);
    settle();

    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->tags().size(), 1);
    EXPECT_EQ(state->runningTimers().first().tagId(), state->tags().first().id());
    EXPECT_EQ(state->runningTimers().first().comment(), QStringLiteral(" notes "));
    EXPECT_TRUE(harness.waitFor([&] { return !sheetShown(); }));
}

// Return in the comment field starts the timer; Return in the tag field only takes the name, and
// Escape or "Cancel" leave without a timer.
TEST_F(NewTimerSheetOnFolder, ReturnStartsFromTheCommentAndTheWaysOutStartNothing) {
    ASSERT_TRUE(openSheet());
    harness.typeText(QStringLiteral("Reading"));
    harness.pressKey(Qt::Key_Return);
    settle();
    EXPECT_TRUE(state->runningTimers().isEmpty()) << "Return in the tag field started a timer";
    EXPECT_TRUE(sheetShown());
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] { return !sheetShown(); }));

    ASSERT_TRUE(openSheet());
    harness.click("newTimerSheetCancel");
    ASSERT_TRUE(harness.waitFor([&] { return !sheetShown(); }));
    settle();
    EXPECT_TRUE(state->runningTimers().isEmpty());

    ASSERT_TRUE(openSheet());
    harness.typeText(QStringLiteral("Reading"));
    harness.click("newTimerCommentField");
    harness.typeText(QStringLiteral("chapter 3"));
    harness.pressKey(Qt::Key_Return);
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_EQ(state->runningTimers().first().comment(), QStringLiteral("chapter 3"));
    ASSERT_EQ(state->tags().size(), 1);
    EXPECT_EQ(state->tags().first().name(), QStringLiteral("Reading"));
    EXPECT_TRUE(harness.waitFor([&] { return !sheetShown(); }));
}

// The tag input is the editor's: the tags as chips in their colours, a click on one picks it.
TEST_F(NewTimerSheetOnFolder, AChipPicksItsTagAndTheFieldsStartEmptyEachTime) {
    run(state->createTagThrowing(QStringLiteral("Work")));
    run(state->createTagThrowing(QStringLiteral("Home")));
    ASSERT_TRUE(openSheet());
    QQuickItem* chip = nullptr;
    ASSERT_TRUE(harness.waitFor([&] { return (chip = inSheet("tagChip-Home")) && chip->isVisible(); }));
    harness.click(chip);
    EXPECT_EQ(sheetText("tagNameField"), QStringLiteral("Home"));
    harness.click("newTimerCommentField");
    harness.typeText(QStringLiteral("dishes"));
    harness.click("newTimerSheetConfirm");
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    ASSERT_TRUE(state->runningTimers().first().tagId());
    EXPECT_EQ(state->tagsByID().find(*state->runningTimers().first().tagId())->name(),
              QStringLiteral("Home"));
    ASSERT_TRUE(harness.waitFor([&] { return !sheetShown(); }));
    ASSERT_TRUE(openSheet());
    EXPECT_TRUE(sheetText("tagNameField").isEmpty()) << "a new sheet starts empty";
    EXPECT_TRUE(sheetText("newTimerCommentField").isEmpty());
    EXPECT_TRUE(inSheet("tagChip-Work"));
}

TEST_F(NewTimerSheetOnFolder, EmptyFieldsStartAnUntaggedTimer) {
    ASSERT_TRUE(openSheet());
    harness.click("newTimerSheetConfirm");
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    EXPECT_FALSE(state->runningTimers().first().tagId());
    EXPECT_FALSE(state->runningTimers().first().comment());
    EXPECT_TRUE(state->tags().isEmpty());
}

// The data folder on a small disk of its own, which the test fills as a user's disk fills.
class NewTimerSheetOnAFullDisk : public NewTimerSheetOnFolder {
protected:
    std::optional<SmallDisk> disk;

    void SetUp() override {
        NewTimerSheetOnFolder::SetUp();
        disk.emplace(folder);
        if (!disk->isMounted())
            GTEST_SKIP() << "a file system of its own needs the right to mount one";
    }
};

// A timer started with a new tag while the disk is full runs with its tag and closes the sheet: the
// window tells that it is not saved yet, and the record reaches the disk with its tag once there is
// room.
TEST_F(NewTimerSheetOnAFullDisk, ANewTagIsKeptWithItsTimer) {
    ASSERT_TRUE(openSheet());
    disk->fill();
    harness.typeText(QStringLiteral("NEWTAG"));
    harness.click("newTimerCommentField");
    harness.typeText(QStringLiteral("f1"));
    harness.click("newTimerSheetConfirm");
    settle();
    ASSERT_TRUE(harness.waitFor([&] { return !sheetShown(); }))
        << "the sheet stayed: "
        << QQmlProperty::read(harness.find("newTimerFailureAlert"), "message").toString().toStdString();
    ASSERT_EQ(state->runningTimers().size(), 1);
    const std::optional<QUuid> tag = state->findTagId(QStringLiteral("NEWTAG"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(state->runningTimers().first().tagId(), tag);
    EXPECT_TRUE(harness.waitFor([&] {
        return text("errorToastMessage").startsWith(QStringLiteral("No space left on device. Not saved yet"));
    })) << text("errorToastMessage").toStdString();

    disk->makeRoom();
    run(state->finishStorageWork());
    const QList<TimeRecord> stored = sideService().getRunningTimers();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().comment(), QStringLiteral("f1"));
    EXPECT_EQ(stored.first().tagId(), tag);
    const std::optional<Tag> storedTag = findByName(sideService().getAllTags(), QStringLiteral("NEWTAG"));
    ASSERT_TRUE(storedTag);
    EXPECT_EQ(storedTag->id(), *tag);
}

} // namespace
} // namespace quorva::test
