// The main and mini windows from the keyboard, as a desktop user drives them, and the controls a
// user is about to press staying where they are: the real views with the real record editor.

#include <QPointer>

#include "MainViewSupport.h"
#include "UserPointer.h"
#include "app/editor/QuickLookPresenter.h"
#include "shared/utilities/UuidText.h"

namespace quorva::test {
namespace {

class KeyboardWork : public MainViewOnFolder {
protected:
    QQuickWindow* showMainWindow(QSize size = {760, 640}) {
        return loadAndSettle(QStringLiteral("import Quorva\nMainWindow { width: %1; height: %2 }")
                                 .arg(size.width())
                                 .arg(size.height()));
    }
    QQuickItem* focused() const { return harness.window()->activeFocusItem(); }
    // Tab from the list until the keys reach an item of that name; none after 60 presses.
    QQuickItem* tabTo(const QString& name) {
        for (int presses = 0; presses < 60; ++presses) {
            if (focused() && focused()->objectName() == name)
                return focused();
            harness.pressKey(Qt::Key_Tab);
        }
        return nullptr;
    }
    bool sheetOpen() const {
        QObject* sheet = harness.find(QStringLiteral("recordEditorSheet"));
        return sheet && sheet->property("opened").toBool();
    }
    // Every item of that name in the window, in the order of the item tree.
    QList<QQuickItem*> all(const QString& name) const {
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name && item->isVisible())
                found.append(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        return found;
    }
    QQuickItem* rowWith(const QString& comment) const {
        for (QQuickItem* row : all(QStringLiteral("recordRow")))
            if (row->property("comment").toString() == comment)
                return row;
        return nullptr;
    }
    bool focusedRowIs(const QString& comment) const {
        return focused() && focused()->objectName() == QStringLiteral("recordRow") &&
               focused()->property("comment").toString() == comment;
    }
    bool popupOpen(const char* name) const {
        QObject* popup = harness.find(QString::fromLatin1(name));
        return popup && popup->property("opened").toBool();
    }
    // Opens the row's editor sheet with a click and presses its Delete; false when either is missing.
    bool deleteThroughItsSheet(QQuickItem* row, const char* sheetName) {
        harness.click(row);
        if (!harness.waitFor([&] { return popupOpen(sheetName); }))
            return false;
        QQuickItem* sheet = sheetContent(sheetName);
        QQuickItem* button = sheet ? findInside(sheet, QStringLiteral("deleteButton")) : nullptr;
        if (!button)
            return false;
        harness.click(button);
        return true;
    }
    // What the sheet of that name shows, once it is open.
    QQuickItem* sheetContent(const char* name) const {
        QObject* popup = harness.find(QString::fromLatin1(name));
        return popup ? qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>()) : nullptr;
    }
    // Whether the item lies whole within what the main list shows.
    bool inSight(QQuickItem* item) const {
        QQuickItem* list = harness.item(QStringLiteral("mainList"));
        const QRectF shown(QPointF(0, 0), list->size());
        return shown.contains(item->mapRectToItem(list, QRectF(QPointF(0, 0), item->size())));
    }
};

// Today's records are reached by Tab and moved between with the arrows; Return opens the one the
// keys are on, Delete deletes it with its undo card, and Ctrl+Z brings it back while the card
// shows.
TEST_F(KeyboardWork, TodaysRecordsAreOpenedAndDeletedFromTheKeyboard) {
    addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("early"));
    const TimeRecord later =
        addFinished(local(2025, 3, 7, 8, 0), local(2025, 3, 7, 8, 45), QStringLiteral("later"));
    reload();
    ASSERT_TRUE(showMainWindow());
    harness.click("mainListBackground");
    QQuickItem* row = tabTo(QStringLiteral("recordRow"));
    ASSERT_TRUE(row) << "Tab never reached a record";
    EXPECT_TRUE(harness.require("recordRowFocusRing")->isVisible());
    EXPECT_EQ(row->property("recordId").toString(), UuidText::format(later.id())) << "the newest comes first";
    harness.pressKey(Qt::Key_Down);
    ASSERT_NE(focused(), row);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("recordRow"));
    EXPECT_EQ(focused()->property("comment").toString(), QStringLiteral("early"));
    harness.pressKey(Qt::Key_Up);
    ASSERT_EQ(focused(), row);

    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] { return sheetOpen(); }));
    EXPECT_EQ(harness.require("commentTextArea")->property("text").toString(), QStringLiteral("later"));
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] { return !sheetOpen(); }));
    settle();

    row->forceActiveFocus(Qt::TabFocusReason);
    harness.pressKey(Qt::Key_Delete);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().size() == 1;
    }));
    EXPECT_EQ(state->pendingDeletions().first().record.id(), later.id());
    EXPECT_TRUE(harness.waitFor([&] { return harness.item("deletionToast") != nullptr; }));
    EXPECT_EQ(state->todayRecords().size(), 1);

    harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().isEmpty();
    }));
    EXPECT_EQ(state->todayRecords().size(), 2);
    // Without a card, Ctrl+Z brings nothing back.
    harness.click("mainListBackground");
    harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(state->todayRecords().size(), 2);
}

// Return in the record sheet's time field takes the time and saves the record, the editor's
// default answer; Return on the focused Stop stops the running timer.
TEST_F(KeyboardWork, ReturnSavesTheRecordSheetAndPressesTheFocusedStop) {
    const TimeRecord record =
        addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("draft"));
    reload();
    ASSERT_TRUE(showMainWindow());
    harness.click("recordRow");
    ASSERT_TRUE(harness.waitFor([&] { return sheetOpen(); }));
    QQuickItem* time = harness.require("recordStartDatePicker-time");
    const QString shown = time->property("text").toString();
    ASSERT_TRUE(shown.contains("07")) << shown.toStdString();
    harness.click(time);
    harness.pressKey(Qt::Key_A, Qt::ControlModifier);
    harness.typeText(QString(shown).replace("07", "06"));
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !sheetOpen();
    })) << "Return did not save";
    ASSERT_EQ(state->todayRecords().size(), 1);
    EXPECT_EQ(state->todayRecords().first().startTime(), local(2025, 3, 7, 6, 0));

    run(state->startTimer(std::nullopt, QStringLiteral("running")));
    waitForFrame();
    QQuickItem* stop = harness.require("stopTimerButton");
    stop->forceActiveFocus(Qt::TabFocusReason);
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().isEmpty();
    }));
}

// After Ctrl+N the new timer's tag field, which takes the keys, is scrolled into sight: the user
// never types below the fold.
TEST_F(KeyboardWork, CtrlNBringsTheNewTimersFieldIntoSight) {
    for (int i = 0; i < 4; ++i)
        run(state->startTimer(std::nullopt, QStringLiteral("timer %1").arg(i)));
    ASSERT_TRUE(showMainWindow({760, 480}));
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().size() == 5;
    }));
    QPointer<QQuickItem> field;
    ASSERT_TRUE(harness.waitFor([&] {
        field = focused();
        return field && field->objectName() == QStringLiteral("tagNameField");
    }));
    EXPECT_TRUE(harness.waitFor([&] { return field && inSight(field); })) << "the field is out of sight";
    harness.typeText(QStringLiteral("Piano"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Piano"));
}

// A tag name that matches no tag leaves the chip row's place: Stop stays where the user aims.
TEST_F(KeyboardWork, StopStaysInPlaceWhileANewTagIsTyped) {
    run(state->createTag(QStringLiteral("Alpha")));
    run(state->startTimer(std::nullopt, QStringLiteral("running")));
    ASSERT_TRUE(showMainWindow());
    QPointer<QQuickItem> stop = harness.require("stopTimerButton");
    ASSERT_TRUE(stop);
    const QPointF before = stop->mapToScene({0, 0});
    harness.click("tagNameField");
    harness.typeText(QStringLiteral("Zq"));
    waitForFrame();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->mapToScene({0, 0}), before) << "Stop moved while the name was typed";
}

// The mini window grows to show every running timer, and its play button stays under the pointer
// after a start: the window grows at its top, so a second click at the same place on the screen
// starts a second timer rather than opening the first one's editor. Stopped timers give their room
// back the same way.
TEST_F(KeyboardWork, TheMiniPlayButtonStaysUnderThePointer) {
    run(state->startTimer(std::nullopt, QStringLiteral("running before")));
    QQuickWindow* window =
        harness.load(QStringLiteral("import Quorva\nMiniTimerWindow { visible: true; x: 40; y: 300 }"));
    ASSERT_TRUE(window);
    settle();
    waitForFrame();
    UserPointer pointer(window);
    QPointer<QQuickItem> play = harness.require("miniPlayButton");
    ASSERT_TRUE(play);
    const auto onScreen = [&] {
        return play->mapToGlobal({play->width() / 2, play->height() / 2}).toPoint();
    };
    const QPoint aim = onScreen();
    const auto everyRowShown = [&](int rows) {
        QQuickItem* list = harness.item("miniTimerList");
        if (!list || all(QStringLiteral("miniTimerRow")).size() != rows)
            return false;
        for (QQuickItem* row : all(QStringLiteral("miniTimerRow"))) {
            const QRectF shown = row->mapRectToItem(list, QRectF(QPointF(0, 0), row->size()));
            if (shown.top() < -0.5 || shown.bottom() > list->height() + 0.5)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(everyRowShown(1));
    for (int starts = 2; starts <= 4; ++starts) {
        pointer.clickAt(window->mapFromGlobal(aim));
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return state->runningTimers().size() == starts;
        })) << "click "
            << starts << " started nothing";
        waitForFrame();
        ASSERT_TRUE(play);
        EXPECT_TRUE(harness.waitFor([&] { return everyRowShown(starts); }))
            << "after start " << starts << " the window hides a timer";
        EXPECT_EQ(onScreen(), aim) << "after start " << starts;
    }
    EXPECT_TRUE(harness.item("miniEditor") == nullptr ||
                !harness.item("miniEditor")->property("active").toBool());
    run(state->stopTimer(state->runningTimers().first()));
    waitForFrame();
    EXPECT_TRUE(harness.waitFor([&] { return everyRowShown(3); }));
    EXPECT_EQ(onScreen(), aim) << "after a stop";
    // Once the pointer has gone, the window still shows every row.
    pointer.moveTo({-20, -20});
    QTest::mouseMove(window, QPoint(-20, -20));
    run(state->startTimer(std::nullopt, QStringLiteral("started elsewhere")));
    waitForFrame();
    EXPECT_TRUE(harness.waitFor([&] { return everyRowShown(4); }));
}

// Ctrl+Q quits from the mini window as from the main window.
TEST_F(KeyboardWork, CtrlQQuitsFromTheMiniWindow) {
    QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMiniTimerWindow { visible: true }"));
    ASSERT_TRUE(window);
    settle();
    QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);
    window->requestActivate();
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

// The image preview closes on Escape and on Ctrl+W, wherever its keys are.
TEST_F(KeyboardWork, TheImagePreviewClosesOnEscapeAndCtrlW) {
    addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("photos"),
                {picture(Qt::darkCyan), picture(Qt::darkRed)});
    reload();
    ASSERT_TRUE(showMainWindow({900, 700}));
    UserPointer pointer(harness.window());
    pointer.click(harness.require("recordRow"));
    for (const auto& [name, key, modifiers] : {std::tuple{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                               std::tuple{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return harness.item("imageThumbnail-0") &&
                   harness.item("imageThumbnail-0")->property("ready").toBool();
        }));
        pointer.click(harness.require("imageThumbnail-0"));
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return QuickLookPresenter::current() && QuickLookPresenter::current()->window() &&
                   QuickLookPresenter::current()->window()->isVisible();
        }));
        QPointer<QQuickWindow> preview = QuickLookPresenter::current()->window();
        // The keys on its Next button, clicked last.
        QQuickItem* next = findInside(preview->contentItem(), QStringLiteral("previewNext"));
        ASSERT_TRUE(next);
        QTest::mouseClick(preview, Qt::LeftButton, {},
                          next->mapToScene({next->width() / 2, next->height() / 2}).toPoint());
        // The user presses the key on the next picture shown, not on one still being read.
        QQuickItem* image = findInside(preview->contentItem(), QStringLiteral("previewImage"));
        ASSERT_TRUE(image);
        ASSERT_TRUE(harness.waitFor([&] { return image->property("status").toInt() == 1; }));
        QTest::keyClick(preview, key, modifiers);
        EXPECT_TRUE(harness.waitFor([&] { return !preview || !preview->isVisible(); }));
        harness.window()->requestActivate();
        settle();
    }
}

// Closing a sheet leaves the list where the user scrolled it: after the new-timer sheet the keys go
// back to the timer's field far above without bringing it into sight; after a record's editor,
// opened with a click, to that record's row, ringed, where Return opens it again.
TEST_F(KeyboardWork, TheListKeepsItsPlaceWhenASheetCloses) {
    for (int i = 0; i < 40; ++i)
        addFinished(local(2025, 3, 7, 0, 0).addSecs(i * 120), local(2025, 3, 7, 0, 1).addSecs(i * 120),
                    QStringLiteral("record %1").arg(i));
    reload();
    run(state->startTimer(std::nullopt, QStringLiteral("running")));
    ASSERT_TRUE(showMainWindow({760, 480}));
    UserPointer pointer(harness.window());
    QQuickItem* list = harness.require("mainList");
    QPointer<QQuickItem> field = harness.require("tagNameField");
    pointer.click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    const struct {
        const char* name;
        const char* sheet;
    } ways[] = {{"new timer", "newTimerSheet"}, {"record editor", "recordEditorSheet"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Page Down from the field scrolls the list and leaves the keys in the field.
        harness.pressKey(Qt::Key_PageDown);
        harness.pressKey(Qt::Key_PageDown);
        waitForFrame();
        const double scrolled = list->property("contentY").toDouble();
        ASSERT_GT(scrolled, 300);
        ASSERT_TRUE(field->hasActiveFocus());
        ASSERT_FALSE(inSight(field)) << "the field is scrolled away";
        QPointer<QQuickItem> clicked;
        if (QByteArray(way.sheet) == "recordEditorSheet") {
            for (QQuickItem* row : all(QStringLiteral("recordRow")))
                if (!clicked && inSight(row))
                    clicked = row;
            ASSERT_TRUE(clicked);
            pointer.click(clicked);
        } else {
            harness.pressKey(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        }
        ASSERT_TRUE(harness.waitFor([&] { return popupOpen(way.sheet); }));
        harness.pressKey(Qt::Key_Escape);
        ASSERT_TRUE(harness.waitFor([&] { return !popupOpen(way.sheet); }));
        waitForFrame();
        waitForFrame();
        if (!clicked) {
            ASSERT_TRUE(field);
            EXPECT_TRUE(field->hasActiveFocus()) << "the keys are back where they were";
            EXPECT_EQ(list->property("contentY").toDouble(), scrolled) << "the list moved";
            continue;
        }
        const QString comment = clicked->property("comment").toString();
        EXPECT_TRUE(harness.waitFor([&] { return focusedRowIs(comment); }))
            << "the keys are on " << (focused() ? focused()->objectName().toStdString() : "nothing");
        ASSERT_TRUE(focused());
        QQuickItem* ring = findInside(focused(), QStringLiteral("recordRowFocusRing"));
        EXPECT_TRUE(ring && ring->isVisible()) << "the row shows no ring";
        EXPECT_EQ(list->property("contentY").toDouble(), scrolled) << "the list moved";
        harness.pressKey(Qt::Key_Return);
        ASSERT_TRUE(harness.waitFor([&] { return popupOpen(way.sheet); }));
        QQuickItem* sheet = sheetContent(way.sheet);
        ASSERT_TRUE(sheet);
        QQuickItem* shownComment = findInside(sheet, QStringLiteral("commentTextArea"));
        ASSERT_TRUE(shownComment);
        EXPECT_EQ(shownComment->property("text").toString(), comment);
        harness.pressKey(Qt::Key_Escape);
        ASSERT_TRUE(harness.waitFor([&] { return !popupOpen(way.sheet); }));
    }
}

// Return in the tag field picks the suggested tag (the first shown) and leaves the keys there;
// Down and Return on a chip does the same; Tab then goes on to the comment. In the record editor
// and in the new-timer sheet alike.
TEST_F(KeyboardWork, ReturnPicksTheSuggestedTagAndTabGoesOnToTheComment) {
    run(state->createTag(QStringLiteral("Reading")));
    addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("draft"));
    reload();
    ASSERT_TRUE(showMainWindow());
    const struct {
        const char* name;
        const char* sheet;
        const char* comment;
        bool byChip;
    } ways[] = {{"editor, Return", "recordEditorSheet", "commentTextArea", false},
                {"editor, Down and Return", "recordEditorSheet", "commentTextArea", true},
                {"new timer, Return", "newTimerSheet", "newTimerCommentField", false},
                {"new timer, Down and Return", "newTimerSheet", "newTimerCommentField", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (QByteArray(way.sheet) == "recordEditorSheet")
            harness.click(rowWith(QStringLiteral("draft")));
        else
            harness.pressKey(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(harness.waitFor([&] { return popupOpen(way.sheet); }));
        QQuickItem* sheet = sheetContent(way.sheet);
        ASSERT_TRUE(sheet);
        QQuickItem* field = findInside(sheet, QStringLiteral("tagNameField"));
        ASSERT_TRUE(field);
        harness.click(field);
        harness.pressKey(Qt::Key_A, Qt::ControlModifier);
        harness.typeText(QStringLiteral("rea"));
        if (way.byChip) {
            harness.pressKey(Qt::Key_Down);
            ASSERT_TRUE(
                harness.waitFor([&] { return focused() && focused()->objectName() == "tagChip-Reading"; }));
        }
        harness.pressKey(Qt::Key_Return);
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("Reading"));
        EXPECT_TRUE(field->hasActiveFocus()) << "the keys stay in the tag field";
        EXPECT_TRUE(popupOpen(way.sheet));
        harness.pressKey(Qt::Key_Tab);
        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->objectName(), QString::fromLatin1(way.comment));
        harness.typeText(QStringLiteral("notes"));
        QQuickItem* comment = findInside(sheet, QString::fromLatin1(way.comment));
        ASSERT_TRUE(comment);
        EXPECT_TRUE(comment->property("text").toString().contains(QStringLiteral("notes")));
        harness.pressKey(Qt::Key_Escape);
        ASSERT_TRUE(harness.waitFor([&] { return !popupOpen(way.sheet); }));
        settle();
    }
}

// Letters typed in one go with Ctrl+N belong to the new timer, however long its start takes; the
// timer whose field had the keys keeps its tag as it was.
TEST_F(KeyboardWork, KeysTypedRightAfterCtrlNGoToTheNewTimer) {
    ASSERT_TRUE(showMainWindow());
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return focused() && focused()->objectName() == QStringLiteral("tagNameField");
    }));
    QPointer<QQuickItem> first = focused();
    harness.typeText(QStringLiteral("Quickly"));
    // The start waits for storage until the test lets it run: the letters come before the field.
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    harness.typeText(QStringLiteral("Speedy"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().size() == 2 && focused() && focused() != first &&
               focused()->objectName() == QStringLiteral("tagNameField");
    }));
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("Speedy"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("text").toString(), QStringLiteral("Quickly"));
    settle();
    for (const Tag& tag : state->tags())
        EXPECT_NE(tag.name(), QStringLiteral("QuicklyS"));
}

// Ctrl+N, Tab and a comment typed in one go reach the new timer's comment, also when the disk has
// no room and the store keeps the start with its not-saved-yet notice; no other timer's fields
// change. When the start fails (a read-only folder), nothing typed changes any record.
TEST_F(KeyboardWork, KeysAfterCtrlNGoToTheTimerItStartedWrittenOrKeptAndNowhereWhenItFailed) {
    run(state->startTimer(std::nullopt, QStringLiteral("full1")));
    ASSERT_TRUE(showMainWindow({760, 720}));
    QPointer<QQuickItem> tag = editorControl(QStringLiteral("full1"), QStringLiteral("tagNameField"));
    QPointer<QQuickItem> comment = editorControl(QStringLiteral("full1"), QStringLiteral("commentTextArea"));
    ASSERT_TRUE(tag && comment);
    harness.click(tag);
    harness.typeText(QStringLiteral("T"));
    const auto untouched = [&] {
        return tag && comment && tag->property("text").toString() == QStringLiteral("T") &&
               comment->property("text").toString() == QStringLiteral("full1");
    };
    const struct {
        const char* name;
        bool roomRunsOut;
        std::optional<QString> refused;
        qsizetype timers;
    } ways[] = {{"written", false, std::nullopt, 2},
                {"kept for want of room", true, std::nullopt, 3},
                {"refused", false, QStringLiteral("Read-only file system"), 3}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const QString typed = QStringLiteral("typed%1").arg(state->runningTimers().size());
        facade().roomRunsOut = way.roomRunsOut;
        facade().failSaves = way.refused;
        harness.click(tag);
        // The start waits for storage until the test lets it run: every key comes before its field.
        harness.pressKey(Qt::Key_N, Qt::ControlModifier);
        harness.pressKey(Qt::Key_Tab);
        harness.typeText(typed);
        settle();
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return state->runningTimers().size() == way.timers;
        }));
        waitForFrame();
        settle();
        if (!way.refused) {
            QList<QQuickItem*> fields;
            for (QQuickItem* field : all(QStringLiteral("commentTextArea")))
                if (field->property("text").toString() == typed)
                    fields.append(field);
            EXPECT_EQ(fields.size(), 1) << "the comment typed shows in no timer, or in several";
            EXPECT_TRUE(fields.size() == 1 && fields.first()->hasActiveFocus());
        } else {
            EXPECT_TRUE(harness.waitFor([&] {
                for (QQuickItem* toast : all(QStringLiteral("errorToastMessage")))
                    if (const QString text = toast->property("text").toString();
                        text.startsWith(QStringLiteral("The timer did not start.")) &&
                        text.contains(*way.refused))
                        return true;
                return false;
            })) << "no toast tells that the start failed";
            // The keys reach no field once the start has come back failed: the typed-ahead holder
            // keeps them until the user acts anew.
            const auto inAField = [&] {
                QQuickItem* focused = harness.window()->activeFocusItem();
                return focused && focused->objectName() != QStringLiteral("typedAhead") &&
                       focused->property("cursorPosition").isValid();
            };
            EXPECT_TRUE(harness.waitFor([&] { return !inAField(); }))
                << "the keys are in the field "
                << harness.window()->activeFocusItem()->objectName().toStdString();
            harness.pressKey(Qt::Key_Escape);
        }
        EXPECT_TRUE(untouched()) << "the timer that had the keys changed: "
                                 << tag->property("text").toString().toStdString() << ", "
                                 << comment->property("text").toString().toStdString();
        facade().roomRunsOut = false;
        facade().failSaves.reset();
        settle();
        for (const TimeRecord& timer : state->runningTimers())
            EXPECT_TRUE(timer.comment() == QStringLiteral("full1") || timer.comment() == std::nullopt ||
                        timer.comment()->startsWith(QStringLiteral("typed")))
                << timer.comment().value_or(QString()).toStdString();
        // The "T" left in the first timer's tag field is its tag; nothing typed after Ctrl+N is one.
        for (const Tag& made : state->tags())
            EXPECT_EQ(made.name(), QStringLiteral("T"));
    }
}

// A Ctrl+N that started nothing (a read-only folder): what is typed on in the same go, Tabs
// included, reaches no record's field, whether the failure comes back before the keys or after
// them, until the user acts anew (Escape, a click, or a pause once the notice shows); the keys are
// then on the list, its ring shown where they were handed to it.
TEST_F(KeyboardWork, KeysAfterAFailedStartReachNoRecordUntilTheUserActsAnew) {
    const QUuid development = tag(QStringLiteral("Development"));
    run(state->startTimer(development, QStringLiteral("first")));
    ASSERT_TRUE(showMainWindow({760, 720}));
    QPointer<QQuickItem> tagField = editorControl(QStringLiteral("first"), QStringLiteral("tagNameField"));
    QPointer<QQuickItem> comment = editorControl(QStringLiteral("first"), QStringLiteral("commentTextArea"));
    ASSERT_TRUE(tagField && comment);
    ASSERT_EQ(tagField->property("text").toString(), QStringLiteral("Development"));
    const auto untouched = [&] {
        return tagField && comment &&
               tagField->property("text").toString() == QStringLiteral("Development") &&
               comment->property("text").toString() == QStringLiteral("first");
    };
    const auto failureShown = [&] {
        for (QQuickItem* toast : all(QStringLiteral("errorToastMessage")))
            if (toast->property("text").toString().startsWith(QStringLiteral("The timer did not start.")))
                return true;
        return false;
    };
    const auto held = [&] { return focused() && focused()->objectName() == QStringLiteral("typedAhead"); };
    const auto typeOn = [&](const QString& text) {
        harness.typeText(text);
        harness.pressKey(Qt::Key_Tab);
        harness.typeText(text);
        harness.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        harness.pressKey(Qt::Key_Backspace);
        harness.pressKey(Qt::Key_Return);
    };
    enum class Release { escape, click, pause };
    const struct {
        const char* name;
        bool failureFirst;
        Release release;
    } ways[] = {{"failure before the keys, Escape", true, Release::escape},
                {"failure after the keys, Escape", false, Release::escape},
                {"failure before the keys, a pause", true, Release::pause},
                {"failure after the keys, a pause", false, Release::pause},
                {"failure after the keys, a click", false, Release::click}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        facade().failSaves = QStringLiteral("Read-only file system");
        harness.click(comment);
        harness.pressKey(Qt::Key_End);
        // The start waits for storage until the test lets it run.
        harness.pressKey(Qt::Key_N, Qt::ControlModifier);
        if (way.failureFirst) {
            settle();
            ASSERT_TRUE(harness.waitFor(failureShown)) << "no toast tells that the start failed";
        }
        typeOn(QStringLiteral("ROTAG"));
        if (!way.failureFirst) {
            settle();
            ASSERT_TRUE(harness.waitFor(failureShown)) << "no toast tells that the start failed";
        }
        typeOn(QStringLiteral("leak"));
        waitForFrame();
        EXPECT_TRUE(held()) << "the keys are on "
                            << (focused() ? focused()->objectName().toStdString() : "nothing");
        EXPECT_TRUE(untouched()) << "the running timer changed: "
                                 << tagField->property("text").toString().toStdString() << ", "
                                 << comment->property("text").toString().toStdString();
        switch (way.release) {
        case Release::escape:
            harness.pressKey(Qt::Key_Escape);
            break;
        case Release::click:
            harness.click("mainListBackground");
            break;
        case Release::pause:
            // Each key typed starts the pause again.
            for (int second = 0; second < 3; ++second) {
                clock->advance(std::chrono::seconds(1));
                harness.typeText(QStringLiteral("x"));
                ASSERT_TRUE(held()) << "the keys went on while the user still typed ";
            }
            clock->advance(std::chrono::seconds(1));
            ASSERT_TRUE(held()) << "a pause shorter than a second let the keys go on";
            clock->advance(std::chrono::seconds(1));
            break;
        }
        ASSERT_TRUE(harness.waitFor([&] { return focused() == harness.item("mainList"); }))
            << "after acting anew the keys are on "
            << (focused() ? focused()->objectName().toStdString() : "nothing");
        QObject* ring = harness.find(QStringLiteral("mainListFocusRing"));
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->property("visible").toBool(), way.release != Release::click)
            << "a ring shows only where the keys were handed to the list, not clicked into it";
        EXPECT_TRUE(untouched());
        facade().failSaves.reset();
        settle();
        ASSERT_EQ(state->runningTimers().size(), 1);
        EXPECT_EQ(state->runningTimers().first().tagId(), development);
        EXPECT_EQ(state->runningTimers().first().comment(), QStringLiteral("first"));
        for (const Tag& made : state->tags())
            EXPECT_EQ(made.name(), QStringLiteral("Development"));
        // A toast dismissed, the next round starts as the first.
        clock->advance(std::chrono::seconds(11));
        settle();
    }
}

// Down from Today's last row goes on to the history's first record and through the history, the
// list following the ring; Return opens the record the ring is on; Up comes back the same way.
TEST_F(KeyboardWork, DownFromTodaysLastRowGoesOnThroughTheHistoryWithTheListFollowing) {
    for (int i = 0; i < 3; ++i)
        addFinished(local(2025, 3, 7, 6 + i, 0), local(2025, 3, 7, 6 + i, 30),
                    QStringLiteral("today %1").arg(i));
    for (int day = 2; day <= 6; ++day)
        for (int i = 0; i < 5; ++i)
            addFinished(local(2025, 3, day, 8 + i, 0), local(2025, 3, day, 8 + i, 30),
                        QStringLiteral("March %1, %2").arg(day).arg(i));
    reload();
    ASSERT_TRUE(showMainWindow({760, 480}));
    harness.click("mainListBackground");
    ASSERT_TRUE(tabTo(QStringLiteral("recordRow")));
    ASSERT_TRUE(focusedRowIs(QStringLiteral("today 2")));
    QStringList visited{QStringLiteral("today 2")};
    for (int presses = 1; presses <= 24; ++presses) {
        harness.pressKey(Qt::Key_Down);
        waitForFrame();
        QQuickItem* row = focused();
        ASSERT_TRUE(row && row->property("recordId").isValid()) << "Down " << presses << " left the rows";
        EXPECT_TRUE(inSight(row)) << "Down " << presses << ": the ring is out of sight";
        EXPECT_EQ(row->objectName(),
                  presses < 3 ? QStringLiteral("recordRow") : QStringLiteral("historyRecordRow"))
            << "Down " << presses;
        const QString comment = row->property("comment").toString();
        if (presses >= 3) {
            EXPECT_FALSE(visited.mid(3).contains(comment))
                << "Down " << presses << " stayed on " << comment.toStdString();
        }
        visited.append(comment);
    }
    EXPECT_EQ(visited.mid(0, 4), QStringList({"today 2", "today 1", "today 0", "today 2"}))
        << "the history begins with today's records";

    const QString ringed = focused()->property("comment").toString();
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] { return popupOpen("historyEditorSheet"); }));
    EXPECT_EQ(harness.require("commentTextArea")->property("text").toString(), ringed)
        << "Return opened another record than the one ringed";
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !popupOpen("historyEditorSheet") && focused() &&
               focused()->property("comment").toString() == ringed;
    }));

    for (int presses = 1; presses <= 30; ++presses) {
        harness.pressKey(Qt::Key_Up);
        waitForFrame();
        ASSERT_TRUE(focused() && focused()->property("recordId").isValid()) << "Up " << presses;
        EXPECT_TRUE(inSight(focused())) << "Up " << presses;
    }
    EXPECT_TRUE(focusedRowIs(QStringLiteral("today 2"))) << "Up does not lead back to Today's first row";
}

// Delete on a history row, ringed by the arrows or by Escape from its editor, deep in the history:
// the ring goes to the nearest row of the same day card (of the nearest day when the card empties),
// in sight, where a second Delete deletes that one; Ctrl+Z rings the record brought back, in sight.
TEST_F(KeyboardWork, DeletingInAHistoryDayCardKeepsTheRingInThatCardAndUndoRingsTheRecordBack) {
    for (int day = 1; day <= 6; ++day)
        for (int i = 0; i < 5; ++i)
            if (day != 4)
                addFinished(local(2025, 3, day, 8 + i, 0), local(2025, 3, day, 8 + i, 30),
                            QStringLiteral("March %1, %2").arg(day).arg(i));
    addFinished(local(2025, 3, 4, 12, 0), local(2025, 3, 4, 12, 30), QStringLiteral("alone"));
    reload();
    ASSERT_TRUE(showMainWindow({760, 480}));
    const auto ringedRow = [&]() -> QQuickItem* {
        QQuickItem* row = focused();
        if (!row || row->objectName() != QStringLiteral("historyRecordRow"))
            return nullptr;
        QQuickItem* ring = findInside(row, QStringLiteral("recordRowFocusRing"));
        return ring && ring->isVisible() && inSight(row) ? row : nullptr;
    };
    const auto ringedComment = [&] {
        return ringedRow() ? ringedRow()->property("comment").toString() : QString();
    };
    const auto where = [&] {
        if (!focused())
            return std::string("nothing");
        QQuickItem* ring = findInside(focused(), QStringLiteral("recordRowFocusRing"));
        return (focused()->objectName() + u' ' + focused()->property("comment").toString() +
                (ring && ring->isVisible() ? QString() : QStringLiteral(", no ring")) +
                (inSight(focused()) ? QString() : QStringLiteral(", out of sight")))
            .toStdString();
    };
    const struct {
        const char* name;
        const char* target;
        bool byEditor;
        QStringList nearest;
    } cases[] = {
        {"a row among others, by the arrows", "March 3, 2", false, {QStringLiteral("March 3, 1")}},
        {"a row among others, Escape from its editor", "March 5, 4", true, {QStringLiteral("March 5, 3")}},
        {"the day's only row", "alone", false, {QStringLiteral("March 5, 0"), QStringLiteral("March 3, 4")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = QString::fromLatin1(c.target);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(2, harness.window()->height() / 2));
        harness.pressKey(Qt::Key_Home);
        ASSERT_TRUE(tabTo(QStringLiteral("historyRecordRow")));
        for (int presses = 0;
             presses < 40 && focused() && focused()->property("comment").toString() != target; ++presses) {
            harness.pressKey(Qt::Key_Down);
            waitForFrame();
        }
        ASSERT_EQ(ringedComment(), target) << "the arrows never reached it: " << where();
        if (c.byEditor) {
            harness.pressKey(Qt::Key_Return);
            ASSERT_TRUE(harness.waitFor([&] { return popupOpen("historyEditorSheet"); }));
            harness.pressKey(Qt::Key_Escape);
            ASSERT_TRUE(harness.waitFor([&] {
                settle();
                return !popupOpen("historyEditorSheet") && ringedComment() == target;
            })) << "after Escape the keys are on "
                << where();
        }
        harness.pressKey(Qt::Key_Delete);
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return state->pendingDeletions().size() == 1 && c.nearest.contains(ringedComment());
        })) << "after Delete the keys are on "
            << where();
        // Some frames later the ring is still there, in sight.
        for (int frame = 0; frame < 5; ++frame)
            waitForFrame();
        const QString after = ringedComment();
        EXPECT_TRUE(c.nearest.contains(after)) << "the ring moved on to " << where();

        harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return state->pendingDeletions().isEmpty() && ringedComment() == target;
        })) << "after Ctrl+Z the keys are on "
            << where();
        for (int frame = 0; frame < 5; ++frame)
            waitForFrame();
        EXPECT_EQ(ringedComment(), target) << "the ring left the record brought back for " << where();

        // A second Delete after the first acts on the row ringed then.
        harness.pressKey(Qt::Key_Delete);
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return state->pendingDeletions().size() == 1 && c.nearest.contains(ringedComment());
        })) << where();
        const QString second = ringedComment();
        harness.pressKey(Qt::Key_Delete);
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return state->pendingDeletions().size() == 2;
        })) << "the second Delete did nothing";
        ASSERT_EQ(state->pendingDeletions().last().record.comment(), second);
        harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
        harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return state->pendingDeletions().isEmpty();
        }));
        waitForFrame();
    }
}

// A key that acts on the ringed record (Return, Delete) first brings it into sight, however the list
// was scrolled away from it (PageDown, the wheel); the editor that Return opened rings its record
// again when it closes, scrolled into sight; Delete deletes the ringed record, none other.
TEST_F(KeyboardWork, KeysThatActOnTheRingedRecordBringItIntoSightFirst) {
    for (int day = 1; day <= 6; ++day)
        for (int i = 0; i < 5; ++i)
            addFinished(local(2025, 3, day, 8 + i, 0), local(2025, 3, day, 8 + i, 30),
                        QStringLiteral("March %1, %2").arg(day).arg(i));
    reload();
    ASSERT_TRUE(showMainWindow({760, 480}));
    QQuickItem* list = harness.require("mainList");
    const auto comment = [&] { return focused() ? focused()->property("comment").toString() : QString(); };
    const auto ringedInSight = [&](const QString& expected) {
        QQuickItem* row = focused();
        if (!row || row->objectName() != QStringLiteral("historyRecordRow") || comment() != expected)
            return false;
        QQuickItem* ring = findInside(row, QStringLiteral("recordRowFocusRing"));
        return ring && ring->isVisible() && inSight(row);
    };
    enum class Scroll { pageDown, pageUp, wheel };
    const struct {
        const char* name;
        const char* target;
        Scroll scroll;
        int key;
    } cases[] = {{"PageDown, Return", "March 5, 2", Scroll::pageDown, Qt::Key_Return},
                 {"PageUp, Return", "March 2, 3", Scroll::pageUp, Qt::Key_Return},
                 {"the wheel, Delete", "March 4, 1", Scroll::wheel, Qt::Key_Delete}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = QString::fromLatin1(c.target);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(2, harness.window()->height() / 2));
        harness.pressKey(Qt::Key_Home);
        ASSERT_TRUE(tabTo(QStringLiteral("historyRecordRow")));
        for (int presses = 0; presses < 40 && comment() != target; ++presses) {
            harness.pressKey(Qt::Key_Down);
            waitForFrame();
        }
        ASSERT_TRUE(ringedInSight(target)) << comment().toStdString();
        QPointer<QQuickItem> ringed = focused();
        switch (c.scroll) {
        case Scroll::pageDown:
        case Scroll::pageUp:
            for (int pages = 0; pages < 3; ++pages)
                harness.pressKey(c.scroll == Scroll::pageDown ? Qt::Key_PageDown : Qt::Key_PageUp);
            break;
        case Scroll::wheel:
            UserPointer(harness.window())
                .wheel(list->mapToScene({list->width() / 2, list->height() * 0.8}), 12);
            harness.waitFor([&] { return !list->property("moving").toBool(); });
            break;
        }
        waitForFrame();
        ASSERT_TRUE(ringed);
        ASSERT_FALSE(inSight(ringed)) << "the list was not scrolled away";
        ASSERT_EQ(comment(), target) << "the keys left the record as the list scrolled";
        const double away = list->property("contentY").toDouble();
        harness.pressKey(c.key);
        if (c.key == Qt::Key_Return) {
            ASSERT_TRUE(harness.waitFor([&] { return popupOpen("historyEditorSheet"); }));
            EXPECT_EQ(harness.require("commentTextArea")->property("text").toString(), target);
            EXPECT_NE(list->property("contentY").toDouble(), away) << "the record opened out of sight";
            ASSERT_TRUE(ringed);
            EXPECT_TRUE(inSight(ringed)) << "the record opened out of sight";
            // Scrolled away again behind the sheet, the record is where the keys go back to.
            list->setProperty("contentY", away);
            harness.pressKey(Qt::Key_Escape);
            EXPECT_TRUE(harness.waitFor([&] {
                settle();
                return !popupOpen("historyEditorSheet") && ringedInSight(target);
            })) << "after Escape the keys are on "
                << comment().toStdString();
        } else {
            ASSERT_TRUE(harness.waitFor([&] {
                settle();
                return state->pendingDeletions().size() == 1;
            }));
            EXPECT_EQ(state->pendingDeletions().first().record.comment(), target)
                << "another record was deleted";
            EXPECT_TRUE(harness.waitFor([&] {
                settle();
                return focused() && focused()->objectName() == QStringLiteral("historyRecordRow") &&
                       ringedInSight(comment()) && comment().startsWith(target.left(8));
            })) << "after Delete the keys are on "
                << comment().toStdString();
            harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(harness.waitFor([&] {
                settle();
                return state->pendingDeletions().isEmpty();
            }));
        }
        waitForFrame();
    }
}

// Ctrl+. (Stop All Timers) stops every timer that can stop and names in its notice each one that
// cannot: here two whose start another machine, its clock ahead, wrote after now.
TEST_F(KeyboardWork, StopAllStopsTheTimersItCanAndNamesTheOthers) {
    const QUuid design = tag(QStringLiteral("Design"));
    run(state->startTimer(std::nullopt, QStringLiteral("today's work")));
    TimeTrackingService side = sideService();
    side.restoreRecord(TimeRecord(QUuid::createUuid(), local(2025, 3, 7, 12, 0), std::nullopt, design,
                                  QStringLiteral("ahead"), {}, {}));
    side.restoreRecord(TimeRecord(QUuid::createUuid(), local(2025, 3, 7, 11, 30), std::nullopt, std::nullopt,
                                  QStringLiteral("Planning\nand more"), {}, {}));
    reload();
    ASSERT_EQ(state->runningTimers().size(), 3);
    ASSERT_TRUE(showMainWindow());
    harness.click("mainListBackground");
    harness.pressKey(Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().size() == 2;
    })) << "the timer that can stop runs on";
    for (const TimeRecord& timer : state->runningTimers())
        EXPECT_NE(timer.comment(), QStringLiteral("today's work"));
    QString notice;
    EXPECT_TRUE(harness.waitFor([&] {
        for (QQuickItem* toast : all(QStringLiteral("errorToastMessage")))
            notice = toast->property("text").toString();
        return !notice.isEmpty();
    }));
    EXPECT_TRUE(notice.startsWith(QStringLiteral("2 timers could not be stopped"))) << notice.toStdString();
    for (const char* name : {"“Design” (started 12:00)", "“Planning” (started 11:30)"})
        EXPECT_TRUE(notice.contains(QString::fromUtf8(name))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("today's work"))) << notice.toStdString();
}

// On a disk with no room, a deletion is made all the same and says so as an edit does: the record
// leaves, its undo card shows, and a notice tells that it is not saved yet; from the keys on Today's
// row and from the history's editor sheet alike.
TEST_F(KeyboardWork, ADeletionOnAFullDiskShowsTheNotSavedYetNotice) {
    addFinished(local(2025, 3, 7, 6, 0), local(2025, 3, 7, 6, 30), QStringLiteral("by the keys"));
    addFinished(local(2025, 3, 5, 7, 0), local(2025, 3, 5, 7, 30), QStringLiteral("in the sheet"));
    reload();
    ASSERT_TRUE(showMainWindow({760, 900}));
    const auto noticeShown = [&] {
        for (QQuickItem* toast : all(QStringLiteral("errorToastMessage")))
            if (toast->property("text").toString().contains(QStringLiteral("Not saved yet")))
                return true;
        return false;
    };
    const auto historyRow = [&](const QString& comment) -> QQuickItem* {
        for (QQuickItem* row : all(QStringLiteral("historyRecordRow")))
            if (row->property("comment").toString() == comment)
                return row;
        return nullptr;
    };
    const struct {
        const char* name;
        const char* comment;
        bool bySheet;
    } ways[] = {{"Delete on Today's row", "by the keys", false},
                {"the history's editor sheet", "in the sheet", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const QString comment = QString::fromLatin1(way.comment);
        facade().roomRunsOut = true;
        if (way.bySheet) {
            ASSERT_TRUE(harness.waitFor([&] { return historyRow(comment) != nullptr; }));
            ASSERT_TRUE(deleteThroughItsSheet(historyRow(comment), "historyEditorSheet"));
        } else {
            harness.click("mainListBackground");
            ASSERT_TRUE(tabTo(QStringLiteral("recordRow")));
            ASSERT_TRUE(focusedRowIs(comment));
            harness.pressKey(Qt::Key_Delete);
        }
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return noticeShown();
        })) << "no notice tells that the deletion is not saved yet";
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return !popupOpen("historyEditorSheet") && historyRow(comment) == nullptr && !rowWith(comment);
        })) << "the record deleted still shows";
        EXPECT_TRUE(harness.item("deletionToast"));
        facade().roomRunsOut = false;
        clock->advance(std::chrono::seconds(11));
        settle();
        ASSERT_TRUE(harness.waitFor([&] { return !noticeShown(); }));
    }
}

// Return in the history's "Filter tags" field takes the tag suggested, tinted among the chips: the
// tag of the very name typed, else the first shown. The keys stay in the field for the next name.
TEST_F(KeyboardWork, ReturnInTheHistorysTagFilterTakesTheSuggestedTag) {
    for (const char* name : {"Reading", "Area", "Design"})
        tag(QString::fromLatin1(name));
    addFinished(local(2025, 3, 6, 7, 0), local(2025, 3, 6, 7, 30), QStringLiteral("yesterday"));
    reload();
    ASSERT_TRUE(showMainWindow({760, 900}));
    QQuickItem* field = harness.require("tagFilterSearch");
    const auto chip = [&](const char* name) {
        return harness.item(QStringLiteral("tagChip-") + QLatin1String(name));
    };
    const auto selected = [&](const char* name) {
        return chip(name) && chip(name)->property("isSelected").toBool();
    };
    const auto suggested = [&](const char* name) {
        return chip(name) && chip(name)->property("suggested").toBool();
    };
    // Both names hold "rea": the first shown (Area) is suggested until one is typed whole.
    const struct {
        const char* typed;
        const char* taken;
        const char* passed;
    } cases[] = {{"rea", "Area", "Reading"}, {"reading", "Reading", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        harness.click(field);
        harness.pressKey(Qt::Key_A, Qt::ControlModifier);
        harness.typeText(QString::fromLatin1(c.typed));
        ASSERT_TRUE(harness.waitFor([&] { return chip(c.taken) != nullptr; }));
        EXPECT_TRUE(suggested(c.taken)) << "the chip Return takes is not marked";
        if (c.passed) {
            ASSERT_TRUE(chip(c.passed));
            EXPECT_FALSE(suggested(c.passed));
        }
        ASSERT_FALSE(selected(c.taken));
        harness.pressKey(Qt::Key_Return);
        EXPECT_TRUE(harness.waitFor([&] { return selected(c.taken); })) << "Return took no tag";
        EXPECT_TRUE(field->hasActiveFocus()) << "the keys left the field";
    }
    harness.click(field);
    harness.pressKey(Qt::Key_A, Qt::ControlModifier);
    harness.pressKey(Qt::Key_Delete);
    ASSERT_TRUE(harness.waitFor([&] { return chip("Area") && chip("Reading"); }));
    EXPECT_TRUE(selected("Area") && selected("Reading"));
    EXPECT_FALSE(selected("Design"));
}

// A timer's row that goes again at once (a stop of all timers from the command line, reloads
// crossing it) leaves no call behind that reaches its editor once it is gone: no QML error.
TEST_F(KeyboardWork, ATimerRowGoneAtOnceLeavesNoCallBehind) {
    const TimeRecord kept = startTimerNow(QStringLiteral("kept"));
    ASSERT_TRUE(showMainWindow());
    for (int round = 0; round < 5; ++round) {
        const TimeRecord brief(QUuid::createUuid(), kept.startTime(), std::nullopt, std::nullopt,
                               QStringLiteral("brief %1").arg(round), {}, {});
        state->setRunningTimers({kept, brief});
        ASSERT_TRUE(editorOf(brief.comment().value()));
        state->setRunningTimers({kept});
        harness.processEvents(20);
        waitForFrame();
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
}

// The same in the history: after Delete in its editor the keys go to the day's remaining row, where
// Ctrl+Z brings the record back.
TEST_F(KeyboardWork, AfterADeletionInTheHistoryTheKeysGoToTheNearestRow) {
    addFinished(local(2025, 3, 5, 7, 0), local(2025, 3, 5, 7, 30), QStringLiteral("kept"));
    addFinished(local(2025, 3, 5, 8, 0), local(2025, 3, 5, 8, 30), QStringLiteral("gone"));
    reload();
    run(state->startTimer(std::nullopt, QStringLiteral("running")));
    ASSERT_TRUE(showMainWindow({760, 900}));
    harness.click("tagNameField");
    const auto historyRow = [&](const QString& comment) -> QQuickItem* {
        for (QQuickItem* row : all(QStringLiteral("historyRecordRow")))
            if (row->property("comment").toString() == comment)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return historyRow(QStringLiteral("gone")) != nullptr;
    }));
    ASSERT_TRUE(deleteThroughItsSheet(historyRow(QStringLiteral("gone")), "historyEditorSheet"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !popupOpen("historyEditorSheet") && focused() &&
               focused()->objectName() == QStringLiteral("historyRecordRow") &&
               focused()->property("comment").toString() == QStringLiteral("kept");
    })) << "the keys are on "
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().isEmpty() && historyRow(QStringLiteral("gone"));
    })) << "Ctrl+Z did not bring the record back";
}

// One of today's records opened from the history's day card: its editor closed, the keys are on
// its row in the card; deleted, from its editor or with Delete on its row, on the record after it
// in that card, ringed, although Today, which loses the record too, moves the card up meanwhile.
TEST_F(KeyboardWork, InTheHistorysDayCardTheKeysStayWithTheRecordOrGoToTheNextOne) {
    for (int i = 1; i <= 9; ++i)
        addFinished(local(2025, 3, 7, i - 1, 0), local(2025, 3, 7, i - 1, 30),
                    QStringLiteral("Speedy%1").arg(i));
    reload();
    ASSERT_TRUE(showMainWindow({760, 1200}));
    const auto historyRow = [&](const QString& comment) -> QQuickItem* {
        for (QQuickItem* row : all(QStringLiteral("historyRecordRow")))
            if (row->property("comment").toString() == comment)
                return row;
        return nullptr;
    };
    const auto keysOnHistoryRow = [&](const QString& comment) {
        QQuickItem* row = focused();
        if (!row || row->objectName() != QStringLiteral("historyRecordRow") ||
            row->property("comment").toString() != comment)
            return false;
        QQuickItem* ring = findInside(row, QStringLiteral("recordRowFocusRing"));
        return ring && ring->isVisible();
    };
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return historyRow(QStringLiteral("Speedy9")) != nullptr;
    }));
    // Closed, the editor hands the keys to the record's row in the card, not to its twin in Today.
    harness.click(historyRow(QStringLiteral("Speedy9")));
    ASSERT_TRUE(harness.waitFor([&] { return popupOpen("historyEditorSheet"); }));
    harness.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !popupOpen("historyEditorSheet") && keysOnHistoryRow(QStringLiteral("Speedy9"));
    })) << "after Escape the keys are on "
        << (focused()
                ? (focused()->objectName() + " " + focused()->property("comment").toString()).toStdString()
                : "nothing");
    waitForFrame();
    ASSERT_TRUE(keysOnHistoryRow(QStringLiteral("Speedy9")));

    ASSERT_TRUE(deleteThroughItsSheet(historyRow(QStringLiteral("Speedy9")), "historyEditorSheet"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !popupOpen("historyEditorSheet") && keysOnHistoryRow(QStringLiteral("Speedy8"));
    })) << "after the editor's Delete the keys are on "
        << (focused() ? focused()->property("comment").toString().toStdString() : "nothing");
    waitForFrame();
    ASSERT_TRUE(keysOnHistoryRow(QStringLiteral("Speedy8")));

    harness.pressKey(Qt::Key_Delete);
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().size() == 2 && keysOnHistoryRow(QStringLiteral("Speedy7"));
    })) << "after Delete on the row the keys are on "
        << (focused()
                ? (focused()->objectName() + " " + focused()->property("comment").toString()).toStdString()
                : "nothing");
}

// After Delete in the record editor the keys go to the row that took the record's place, where
// Ctrl+Z brings it back and Tab goes on to the next row; after Stop to the stopped timer's row,
// after Discard to the nearest row, where Ctrl+Z brings the timer back.
TEST_F(KeyboardWork, AfterADeletionStopOrDiscardTheKeysGoToTheNearestRow) {
    addFinished(local(2025, 3, 7, 6, 0), local(2025, 3, 7, 6, 30), QStringLiteral("early"));
    addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("middle"));
    addFinished(local(2025, 3, 7, 8, 0), local(2025, 3, 7, 8, 30), QStringLiteral("late"));
    reload();
    run(state->startTimer(std::nullopt, QStringLiteral("running")));
    ASSERT_TRUE(showMainWindow({760, 720}));
    harness.click("tagNameField");

    const qsizetype records = state->todayRecords().size();
    ASSERT_TRUE(deleteThroughItsSheet(rowWith(QStringLiteral("late")), "recordEditorSheet"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return !popupOpen("recordEditorSheet") && focusedRowIs(QStringLiteral("middle"));
    })) << "the keys are on "
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().isEmpty() && state->todayRecords().size() == records;
    })) << "Ctrl+Z did not bring the record back";
    waitForFrame();
    ASSERT_TRUE(focused() && focused()->objectName() == QStringLiteral("recordRow"));
    const QString from = focused()->property("comment").toString();
    harness.pressKey(Qt::Key_Tab);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("recordRow")) << "Tab started again elsewhere";
    EXPECT_NE(focused()->property("comment").toString(), from);

    QQuickItem* stop = harness.require("stopTimerButton");
    stop->forceActiveFocus(Qt::TabFocusReason);
    harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().isEmpty() && focusedRowIs(QStringLiteral("running"));
    })) << "the keys are not on the stopped timer's row";

    run(state->startTimer(std::nullopt, QStringLiteral("scrap")));
    waitForFrame();
    QQuickItem* discard = harness.require("cancelTimerButton");
    discard->forceActiveFocus(Qt::TabFocusReason);
    harness.pressKey(Qt::Key_Return);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().isEmpty() && focused() && focused()->objectName() == "recordRow";
    })) << "the keys are on "
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    harness.pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().size() == 1;
    })) << "Ctrl+Z did not bring the timer back";
}

} // namespace
} // namespace quorva::test
