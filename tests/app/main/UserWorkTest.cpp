// What a user types, starts and discards in the main and mini windows lands where they meant and
// is not lost: the real record editor in the real views, driven by mouse and keys.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include "MainViewSupport.h"
#include "UserPointer.h"
#include "app/editor/QuickLookPresenter.h"
#include "app/editor/QuitAfterEdits.h"
#include "app/editor/RecordEditorController.h"
#include "app/editor/RecordEditorHandle.h"
#include "app/intents/WidgetIntentService.h"
#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/utilities/UuidText.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace quorva::test {
namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

QCoro::Task<> stopAndNote(AppState& state, TimeRecord timer, bool& done) {
    co_await state.stopTimer(timer);
    done = true;
}

// Holds back the window's next frame until released, as a busy machine draws it late: the window
// draws when its update request comes, and those wait here meanwhile. Events go on as ever.
class HeldFrames : public QObject {
public:
    explicit HeldFrames(QQuickWindow* window) : m_window(window) { window->installEventFilter(this); }
    ~HeldFrames() override { release(); }
    void release() {
        if (!m_window)
            return;
        m_window->removeEventFilter(this);
        m_window->update();
        m_window = nullptr;
    }
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }

private:
    QPointer<QQuickWindow> m_window;
};

class UserWork : public MainViewOnFolder {
protected:
    // The main window as the program shows it: menus, toolbar, content, the real editor.
    QQuickWindow* showMainWindow() {
        QQuickWindow* window = harness.load(QStringLiteral("import Quorva\nMainWindow {}"));
        settle();
        return window;
    }

    // Every visible item of that name, top to bottom, once the next frame has placed them.
    QList<QQuickItem*> shownItems(const QString& name) {
        QList<QQuickWindow*> windows;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isExposed())
                windows.append(quick);
        for (QQuickWindow* window : windows)
            waitForFrameOf(window);
        QList<QQuickItem*> found;
        for (QQuickWindow* window : windows)
            collect(window->contentItem(), name, found);
        std::sort(found.begin(), found.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        return found;
    }

    // The next frame of the window drawn: its items are placed.
    static void waitForFrameOf(QQuickWindow* window) {
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        window->update();
        EXPECT_TRUE(drawn.wait(5000)) << "no frame drawn";
    }

    static bool showsItsPicture(QQuickWindow* preview) {
        auto* picture = preview ? preview->findChild<QQuickItem*>(QStringLiteral("previewImage")) : nullptr;
        return picture && picture->property("status").toInt() == 1;
    }

    // Closes the preview as a user would, once its picture shows, and waits for its files to go.
    void closeOnceShown(QQuickWindow* preview) {
        ASSERT_TRUE(harness.waitFor([&] { return showsItsPicture(preview); })) << "the picture never showed";
        const QString folder = QuickLookPresenter::current()->folder();
        preview->close();
        EXPECT_TRUE(harness.waitFor([&] { return !QFileInfo::exists(folder); }));
    }

    int editorControllers() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(state->findChildren<RecordEditorController*>().size());
    }

    QString focusedText() const {
        QQuickItem* focused = harness.window()->activeFocusItem();
        return focused ? focused->property("text").toString() : QStringLiteral("<no focus>");
    }
    QString focusedName() const {
        QQuickItem* focused = harness.window()->activeFocusItem();
        return focused ? focused->objectName() : QStringLiteral("<no focus>");
    }

    std::optional<TimeRecord> stored(const QUuid& id) {
        for (const TimeRecord& record : sideService().getRecords(utc(2025, 1, 1), utc(2026, 1, 1)))
            if (record.id() == id)
                return record;
        return std::nullopt;
    }

    // The file of an image of the data folder.
    QString imagePath(const QString& name) const {
        QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

    // A point of the window off the editor sheet, on the dimmed list around it.
    QPointF outsideSheet() const {
        QObject* sheet = harness.find(QStringLiteral("recordEditorSheet"));
        const double x = sheet->property("x").toDouble();
        const double y = sheet->property("y").toDouble();
        const double height = sheet->property("height").toDouble();
        if (y > 12)
            return {harness.window()->width() / 4.0, y / 2};
        if (x > 12)
            return {x / 2, y + height / 2};
        return {harness.window()->width() / 4.0, (y + height + harness.window()->height()) / 2};
    }

    void clickInTheSheetOverTheLists(const QString& rows, const QString& sheetName, const QString& target);

    bool sheetOpen() const {
        QObject* sheet = harness.find(QStringLiteral("recordEditorSheet"));
        return sheet && sheet->property("opened").toBool();
    }
};

// A click outside the editor sheet closes it only while nothing typed would go with it, whichever
// field was changed; Escape is the deliberate way out and closes it either way.
TEST_F(UserWork, APressOutsideTheSheetKeepsWhatWasTyped) {
    const Tag work = sideService().createTag(QStringLiteral("Work"));
    const TimeRecord record =
        addFinished(local(2025, 3, 7, 7, 0), local(2025, 3, 7, 7, 30), QStringLiteral("draft"));
    reload();
    ASSERT_TRUE(show("ContentView", {900, 700}));
    UserPointer pointer(harness.window());

    pointer.click(harness.require("recordRow"));
    ASSERT_TRUE(harness.waitFor([&] { return sheetOpen(); }));
    pointer.clickAt(outsideSheet());
    EXPECT_TRUE(harness.waitFor([&] { return !sheetOpen(); }))
        << "an untouched sheet closes on a click outside";
    settle();

    // A time typed over the field's own, as the user does: select all, type, Return.
    const auto typeTime = [&](const char* field, const QString& time) {
        pointer.click(harness.require(QString::fromLatin1(field)));
        harness.pressKey(Qt::Key_A, Qt::ControlModifier);
        harness.typeText(time);
        harness.pressKey(Qt::Key_Return);
    };
    const struct {
        const char* field;
        std::function<void()> edit;
        std::function<bool(const TimeRecord&)> kept;
    } edits[] = {
        {"tag",
         [&] {
             pointer.click(harness.require("tagNameField"));
             harness.typeText(QStringLiteral("Work"));
         },
         [&](const TimeRecord& stored) { return stored.tagId() == std::optional<QUuid>(work.id()); }},
        {"comment",
         [&] {
             pointer.click(harness.require("commentTextArea"));
             harness.pressKey(Qt::Key_End);
             harness.typeText(QStringLiteral(" and more"));
         },
         [](const TimeRecord& stored) { return stored.comment() == QString("draft and more"); }},
        {"start", [&] { typeTime("recordStartDatePicker-time", QStringLiteral("6:45")); },
         [](const TimeRecord& stored) { return stored.startTime() == local(2025, 3, 7, 6, 45); }},
        {"start, no Return",
         [&] {
             pointer.click(harness.require("recordStartDatePicker-time"));
             harness.pressKey(Qt::Key_A, Qt::ControlModifier);
             harness.typeText(QStringLiteral("6:40"));
         },
         [](const TimeRecord& stored) { return stored.startTime() == local(2025, 3, 7, 6, 40); }},
        {"end", [&] { typeTime("recordEndDatePicker-time", QStringLiteral("7:50")); },
         [](const TimeRecord& stored) {
             return stored.endTime() == std::optional(local(2025, 3, 7, 7, 50));
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.field);
        pointer.click(harness.require("recordRow"));
        ASSERT_TRUE(harness.waitFor([&] { return sheetOpen(); }));
        harness.processEvents(100);
        e.edit();
        pointer.clickAt(outsideSheet());
        harness.processEvents(300);
        if (!sheetOpen()) {
            ADD_FAILURE() << "the changed " << e.field << " would be lost";
            settle();
            continue;
        }
        pointer.click(harness.require("saveButton"));
        settle();
        EXPECT_TRUE(harness.waitFor([&] { return !sheetOpen(); }));
        const std::optional<TimeRecord> saved = stored(record.id());
        ASSERT_TRUE(saved);
        EXPECT_TRUE(e.kept(*saved)) << "the saved record lacks the changed " << e.field;
        settle();
    }

    pointer.click(harness.require("recordRow"));
    ASSERT_TRUE(harness.waitFor([&] { return sheetOpen(); }));
    pointer.click(harness.require("commentTextArea"));
    harness.typeText(" dropped");
    harness.pressKey(Qt::Key_Escape);
    EXPECT_TRUE(harness.waitFor([&] { return !sheetOpen(); }));
    settle();
    EXPECT_EQ(stored(record.id())->comment(), QString("draft and more"));
}

// A timer the user starts in the window takes the keys (its tag field), whether from the round
// button, Ctrl+N or the new-timer sheet; the first timer's comment keeps what was typed into it.
TEST_F(UserWork, ATimerStartedInTheWindowTakesTheKeys) {
    ASSERT_TRUE(showMainWindow());
    run(state->startTimer(std::nullopt, QStringLiteral("first")));
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
    UserPointer pointer(harness.window());
    // Held guarded: a fault that rebuilds the first timer's row fails the test instead of crashing it.
    QPointer<QQuickItem> firstComment = harness.require("commentTextArea");
    ASSERT_TRUE(firstComment);
    pointer.click(firstComment);
    harness.pressKey(Qt::Key_End);
    harness.typeText(" note");

    struct Start {
        const char* how;
        std::function<void()> start;
        QString typed;
    };
    const Start starts[] = {
        {"round button", [&] { pointer.click(harness.require("floatingPlayButton")); }, "Chess"},
        {"Ctrl+N", [&] { harness.pressKey(Qt::Key_N, Qt::ControlModifier); }, "Piano"},
        {"new-timer sheet",
         [&] {
             harness.pressKey(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_TRUE(harness.waitFor([&] { return harness.item("newTimerSheetConfirm") != nullptr; }));
             harness.processEvents(200);
             pointer.click(harness.require("newTimerSheetConfirm"));
         },
         "Tennis"},
    };
    int count = 1;
    for (const Start& s : starts) {
        s.start();
        settle();
        ++count;
        ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == count; })) << s.how;
        harness.processEvents(100);
        QQuickItem* newest = shownItems("runningTimerRow").last();
        QPointer<QQuickItem> field = findInside(newest, "tagNameField");
        ASSERT_TRUE(field) << s.how;
        EXPECT_TRUE(field->hasActiveFocus())
            << s.how << ": the keys stayed with " << focusedText().toStdString();
        harness.typeText(s.typed);
        ASSERT_TRUE(field) << s.how << ": the new timer's row was rebuilt while typing";
        EXPECT_EQ(field->property("text").toString(), s.typed) << s.how;
        ASSERT_TRUE(firstComment) << s.how << ": the first timer's row was rebuilt";
        EXPECT_EQ(firstComment->property("text").toString(), QStringLiteral("first note")) << s.how;
    }

    // One started elsewhere (the tray, another machine) leaves the keys where they are. The list
    // scrolled down to each new timer: the wheel brings the first back.
    QQuickItem* list = harness.require("mainList");
    const QPointF overList = list->mapToScene({list->width() / 2, list->height() / 2});
    for (int notch = 0; notch < 20 && firstComment->mapToItem(list, QPointF(0, 0)).y() < 0; ++notch) {
        pointer.wheel(overList, -1);
        ASSERT_TRUE(harness.waitFor([&] { return !list->property("moving").toBool(); }));
    }
    pointer.click(firstComment);
    harness.pressKey(Qt::Key_End);
    run(state->startTimer(std::nullopt, QStringLiteral("from the tray")));
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == count + 1; }));
    harness.processEvents(100);
    harness.typeText(" kept");
    ASSERT_TRUE(firstComment) << "the first timer's row was rebuilt";
    EXPECT_EQ(firstComment->property("text").toString(), QStringLiteral("first note kept"));
}

// Discard in the real editor of a running timer: the row goes, nothing typed is written, and the
// editor's controller finishes, so quitting does not wait for it.
TEST_F(UserWork, DiscardingARunningTimerFinishesInTheMainWindow) {
    ASSERT_TRUE(showMainWindow());
    run(state->startTimer(std::nullopt, QStringLiteral("scratch")));
    const TimeRecord timer = state->runningTimers().first();
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
    UserPointer pointer(harness.window());
    pointer.click(harness.require("commentTextArea"));
    harness.typeText(" never kept");
    pointer.click(harness.require("cancelTimerButton"));
    settle();
    EXPECT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").isEmpty(); }));
    EXPECT_TRUE(state->runningTimers().isEmpty());
    ASSERT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_EQ(state->pendingDeletions().first().record.comment(), QString("scratch"));
    EXPECT_EQ(editorControllers(), 0) << "the discarded timer's editor never finished";
    bool quit = false;
    quitAfterPendingEdits(*state, [&] { quit = true; });
    EXPECT_TRUE(quit);
}

TEST_F(UserWork, DiscardingFromTheMiniWindowsEditorReturnsToTheList) {
    ASSERT_TRUE(show("MiniTimerView", {360, 560}));
    run(state->startTimer(std::nullopt, QStringLiteral("A")));
    ASSERT_TRUE(harness.waitFor(
        [&] { return harness.item("miniTimerRow") && harness.item("miniTimerRow")->isVisible(); }));
    harness.processEvents(100);
    UserPointer pointer(harness.window());
    pointer.click(harness.require("miniTimerRow"));
    EXPECT_NE(QQmlProperty::read(harness.find("viewUnderTest"), "editingRecordId").toString(), QString())
        << "the tap on the row was lost";
    ASSERT_TRUE(harness.waitFor([&] { return harness.item("cancelTimerButton") != nullptr; }));
    pointer.click(harness.require("cancelTimerButton"));
    settle();
    EXPECT_TRUE(harness.waitFor([&] { return !harness.item("cancelTimerButton"); }));
    EXPECT_TRUE(state->runningTimers().isEmpty());
    EXPECT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_EQ(text("miniEmptyText"), QStringLiteral("No running timers"));
    EXPECT_EQ(editorControllers(), 0) << "the discarded timer's editor never finished";
    bool quit = false;
    quitAfterPendingEdits(*state, [&] { quit = true; });
    EXPECT_TRUE(quit);
}

// The release decides: a card pulled 60 down and then flicked back above where the pull began
// springs back, and the deletion can still be undone.
TEST_F(UserWork, ASwipeThatGoesBackAboveItsStartKeepsTheDeletion) {
    addFinished(utc(2025, 3, 7, 7, 0), utc(2025, 3, 7, 7, 30), QStringLiteral("gone?"));
    reload();
    ASSERT_TRUE(show("ContentView"));
    run(state->softDeleteRecord(state->todayRecords().first()));
    // Held guarded: a swipe that wrongly confirms takes the card away.
    QPointer<QQuickItem> card = harness.require("deletionToast");
    ASSERT_TRUE(card);
    // The card slides in from the bottom: the pull starts once it has come to rest.
    ASSERT_TRUE(harness.waitUntilAtRest(card));
    const QPointF start = card ? card->mapToScene({60, card->height() / 2}) : QPointF();
    ASSERT_TRUE(card);
    UserPointer pointer(harness.window());
    pointer.moveTo(start);
    pointer.press();
    pointer.moveTo(start + QPointF(0, 60));
    pointer.jumpTo(start + QPointF(0, -15));
    pointer.release();
    ASSERT_TRUE(harness.waitUntilAtRest(card));
    settle();
    EXPECT_EQ(state->pendingDeletions().size(), 1) << "the deletion was made final";
    ASSERT_TRUE(card) << "the card went away";
    EXPECT_TRUE(harness.waitFor([&] { return !card || card->property("dragOffset").toDouble() < 1; }));
    ASSERT_TRUE(card) << "the card went away";
    EXPECT_TRUE(harness.require("deletionUndoButton"));

    // A pull that ends below the threshold confirms.
    pointer.drag({start, start + QPointF(0, 30), start + QPointF(0, 80)});
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return state->pendingDeletions().isEmpty();
    }));
}

// About fourteen running timers overflow the mini window's 480 points: the rows scroll, and the
// start button and the last row's stop button stay within reach.
TEST_F(UserWork, TheMiniWindowScrollsItsRowsAndKeepsTheStartButton) {
    ASSERT_TRUE(show("MiniTimerView", {360, 480}));
    for (int i = 0; i < 14; ++i) {
        run(state->startTimer(std::nullopt, QStringLiteral("timer %1").arg(i)));
        clock->advance(std::chrono::seconds(1));
    }
    settle();
    UserPointer pointer(harness.window());
    QPointer<QQuickItem> play = harness.require("miniPlayButton");
    ASSERT_TRUE(play);
    EXPECT_LE(play->mapToScene({0, play->height()}).y(), harness.window()->height());
    pointer.click(play);
    settle();
    ASSERT_EQ(state->runningTimers().size(), 15);
    const TimeRecord newest = state->runningTimers().last();

    // Held guarded: a fault that rebuilds the list or its rows fails the test instead of crashing it.
    QPointer<QQuickItem> list = harness.require("miniTimerList");
    ASSERT_TRUE(list);
    const QList<QQuickItem*> rows = shownItems("miniTimerRowItem");
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.last()->property("recordId").toString(), UuidText::format(newest.id()));
    QPointer<QQuickItem> stop = findInside(rows.last(), "miniStopButton");
    ASSERT_TRUE(stop);
    const double listBottom = list->mapToScene({0, list->height()}).y();
    EXPECT_LE(listBottom, harness.window()->height());
    // The rows pulled up with the mouse until the last one shows.
    const QPointF grab = list->mapToScene({list->width() / 3, list->height() - 20});
    for (int pull = 0; pull < 4 && stop->mapToScene({0, stop->height()}).y() > listBottom + 0.5; ++pull) {
        pointer.drag({grab, grab - QPointF(0, 150)});
        ASSERT_TRUE(harness.waitFor([&] { return !list || !list->property("moving").toBool(); }));
        ASSERT_TRUE(list && stop) << "the list or its last row was rebuilt";
    }
    EXPECT_GT(list->property("contentY").toDouble(), 0) << "the rows did not scroll";
    EXPECT_LE(stop->mapToScene({0, stop->height()}).y(), listBottom + 0.5) << "the last row is out of reach";
    harness.capture(QStringLiteral("mini-window-fifteen-timers.png"));
    pointer.click(stop);
    settle();
    EXPECT_EQ(state->runningTimers().size(), 14);
    for (const TimeRecord& running : state->runningTimers())
        EXPECT_NE(running.id(), newest.id());
}

// An image whose file is gone shows as an error, not as a picture still loading, and its menu
// still removes it from the record.
TEST_F(UserWork, AnImageWhoseFileIsMissingCanStillBeDeleted) {
    const TimeRecord record =
        addFinished(utc(2025, 3, 7, 7, 0), utc(2025, 3, 7, 7, 30), QStringLiteral("photos"),
                    {picture(Qt::darkCyan), picture(Qt::darkRed)});
    ASSERT_EQ(record.images().size(), 2);
    ASSERT_TRUE(QFile::remove(imagePath(record.images().first())));
    reload();
    ASSERT_TRUE(show("ContentView", {900, 700}));
    UserPointer pointer(harness.window());
    pointer.click(harness.require("recordRow"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return harness.item("imageErrorTile") && harness.item("imageErrorTile")->isVisible();
    }));
    // The image reader says so in the log, each time the image is asked for; that is expected.
    const auto dropMissingImageWarnings = [&] {
        for (const QString& warning : harness.warnings())
            EXPECT_TRUE(warning.contains(QStringLiteral("Image not found"))) << warning.toStdString();
        harness.clearWarnings();
    };
    dropMissingImageWarnings();
    harness.capture(QStringLiteral("editor-missing-image.png"));
    QPointer<QQuickItem> tile = harness.require("imageErrorTile");
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return harness.item("imageThumbnail-1") &&
               harness.item("imageThumbnail-1")->property("ready").toBool();
    }));
    ASSERT_TRUE(tile) << "the missing image's tile was rebuilt";
    EXPECT_TRUE(tile->parentItem()->property("failed").toBool());
    pointer.click(tile, Qt::RightButton);
    ASSERT_TRUE(harness.waitFor([&] { return harness.item("imageMenuDelete-0") != nullptr; }));
    pointer.click(harness.require("imageMenuDelete-0"));
    settle();
    EXPECT_TRUE(harness.waitFor([&] {
        settle();
        return stored(record.id())->images() == QStringList{record.images().last()};
    }));
    const bool gone = harness.waitFor([&] {
        settle();
        return !harness.item("imageErrorTile") || !harness.item("imageErrorTile")->isVisible();
    });
    harness.capture(QStringLiteral("editor-missing-image-deleted.png"));
    EXPECT_TRUE(gone);
    dropMissingImageWarnings();
}

// The preview opens on the image that was clicked, also when an earlier one can no longer be read.
TEST_F(UserWork, ThePreviewOpensOnTheClickedImageWhenAnEarlierOneIsGone) {
    const TimeRecord record =
        addFinished(utc(2025, 3, 7, 7, 0), utc(2025, 3, 7, 7, 30), QStringLiteral("photos"),
                    {picture(Qt::darkCyan), picture(Qt::darkRed), picture(Qt::darkGreen)});
    reload();
    ASSERT_TRUE(show("ContentView", {900, 700}));
    UserPointer pointer(harness.window());
    pointer.click(harness.require("recordRow"));
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("imageThumbnail-%1").arg(i);
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return harness.item(name) && harness.item(name)->property("ready").toBool();
        }));
    }
    ASSERT_TRUE(QFile::remove(imagePath(record.images().first())));
    pointer.click(harness.require("imageThumbnail-1"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return QuickLookPresenter::current() && QuickLookPresenter::current()->window();
    }));
    QQuickWindow* preview = QuickLookPresenter::current()->window();
    EXPECT_TRUE(preview->title().startsWith(QStringLiteral("Image 2"))) << preview->title().toStdString();
    closeOnceShown(preview);
}

// A click on a thumbnail in the editor sheet opens the preview and nothing else: no record row
// beneath takes it, and no second editor opens.
TEST_F(UserWork, AThumbnailClickStaysInTheEditor) {
    addFinished(utc(2025, 3, 7, 8, 0), utc(2025, 3, 7, 8, 30), QStringLiteral("other"));
    const TimeRecord record = addFinished(utc(2025, 3, 7, 7, 0), utc(2025, 3, 7, 7, 30),
                                          QStringLiteral("photos"), {picture(Qt::darkCyan)});
    reload();
    ASSERT_TRUE(show("ContentView", {900, 700}));
    UserPointer pointer(harness.window());
    pointer.click(shownItems("recordRow").last());
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return harness.item("imageThumbnail-0") &&
               harness.item("imageThumbnail-0")->property("ready").toBool();
    }));
    const int editorsBefore = int(shownItems("recordEditor").size());
    pointer.click(harness.require("imageThumbnail-0"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return QuickLookPresenter::current() && QuickLookPresenter::current()->window();
    }));
    QQuickWindow* preview = QuickLookPresenter::current()->window();
    ASSERT_TRUE(harness.waitFor([&] { return showsItsPicture(preview); }));
    settle();
    EXPECT_EQ(int(shownItems("recordEditor").size()), editorsBefore);
    EXPECT_EQ(QQmlProperty::read(harness.find("todaySection"), "editingRecordId").toString(),
              UuidText::format(record.id()));
    closeOnceShown(preview);
}

// Typing saves on a short delay of the editor's clock, which this test never moves: a stop right
// after typing, from the editor's button or from outside the window (the mini window, the tray),
// writes the typed text first and then ends the timer. The storage runs meanwhile, as its threads
// do in the program.
TEST_F(UserWork, AStopRightAfterTypingSavesTheTypedText) {
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    const struct {
        const char* how;
        bool fromOutside;
    } stops[] = {{"the editor's Stop button", false}, {"a stop from outside the window", true}};
    for (const auto& how : stops) {
        SCOPED_TRACE(how.how);
        run(state->startTimer(std::nullopt, QStringLiteral("A")));
        ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
        const TimeRecord timer = state->runningTimers().first();
        pointer.click(harness.require("commentTextArea"));
        harness.pressKey(Qt::Key_End);
        harness.typeText(QStringLiteral(" notes"));
        bool done = false;
        if (how.fromOutside)
            stopAndNote(*state, timer, done);
        else
            pointer.click(harness.require("stopTimerButton"));
        EXPECT_TRUE(harness.waitFor(
            [&] {
                settle();
                return state->runningTimers().isEmpty() && (done || !how.fromOutside);
            },
            8000))
            << "the stop never completed";
        settle();
        ASSERT_TRUE(stored(timer.id()));
        EXPECT_EQ(stored(timer.id())->comment(), QString("A notes"));
        EXPECT_TRUE(stored(timer.id())->endTime());
        EXPECT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").isEmpty(); }));
    }
}

// A tag name typed into a running timer's field that no tag has yet becomes the timer's tag, made
// as the record sheet's Save makes it, once the user leaves the field (Tab) or presses Return,
// and whichever way the timer stops while the keys are still in the field: its button, Stop All,
// the tray, the command line, Quit. The program's next start shows it. The editor's clock never
// moves here, so no delayed save writes anything: what is kept, the leaving and the stops wrote.
TEST_F(UserWork, ATagTypedIntoARunningTimerBecomesItsTagHoweverTheTimerStops) {
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    // As the program wires them: Quit and a stop from another process first write what was typed.
    bool quit = false;
    QObject::connect(&harness.engine(), &QQmlEngine::quit, &harness.engine(),
                     [&] { quitAfterPendingEdits(*state, [&] { quit = true; }); });
    WidgetIntentService::setPendingEditsWriter([this] { return state->writePendingEdits(); });
    const auto forgetWriter = qScopeGuard([] { WidgetIntentService::setPendingEditsWriter({}); });
    const auto commandLineStop = [&] {
        const std::shared_ptr<QSettings> group =
            std::make_shared<QSettings>(root.filePath("commands.conf"), QSettings::IniFormat);
        WidgetIntentService service = WidgetIntentService::onFolder(folder, notifications, group);
        bool done = false;
        [](WidgetIntentService& service, bool& done) -> QCoro::Task<> {
            co_await service.stopAll();
            done = true;
        }(service, done);
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return done;
        }));
        run(state->loadData());
    };

    enum class Leave { tab, returnKey, stay };
    const struct {
        const char* how;
        const char* tag;
        Leave leave;
        std::function<void()> stop;
        bool stopsTheTimer;
    } cases[] = {
        {"Tab, then the command line", "Beta", Leave::tab, commandLineStop, true},
        {"Return, then Stop All (Ctrl+.)", "Gamma", Leave::returnKey,
         [&] { harness.pressKey(Qt::Key_Period, Qt::ControlModifier); }, true},
        {"Tab, then the timer's Stop button", "Delta", Leave::tab,
         [&] { pointer.click(harness.require("stopTimerButton")); }, true},
        {"in the field, the tray's Stop All", "Epsilon", Leave::stay, [&] { run(state->stopAllTimers()); },
         true},
        {"in the field, the command line", "Zeta", Leave::stay, commandLineStop, true},
        {"in the field, Quit (Ctrl+Q)", "Eta", Leave::stay,
         [&] {
             harness.pressKey(Qt::Key_Q, Qt::ControlModifier);
             EXPECT_TRUE(harness.waitFor([&] {
                 settle();
                 return quit;
             }));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        harness.pressKey(Qt::Key_N, Qt::ControlModifier);
        settle();
        ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
        const TimeRecord timer = state->runningTimers().first();
        QQuickItem* row = shownItems("runningTimerRow").first();
        QQuickItem* field = findInside(row, "tagNameField");
        ASSERT_TRUE(harness.waitFor([&] { return field->hasActiveFocus(); }));
        harness.typeText(QString::fromLatin1(c.tag));
        if (c.leave == Leave::tab) {
            harness.pressKey(Qt::Key_Tab);
            settle();
            ASSERT_TRUE(findInside(row, "commentTextArea")->hasActiveFocus()) << focusedText().toStdString();
            harness.typeText(QStringLiteral("notes"));
        } else if (c.leave == Leave::returnKey) {
            harness.pressKey(Qt::Key_Return);
            settle();
        }
        c.stop();
        if (c.stopsTheTimer) {
            EXPECT_TRUE(harness.waitFor([&] {
                settle();
                return state->runningTimers().isEmpty();
            })) << "the stop never completed";
        }
        settle();
        const std::optional<TimeRecord> kept = stored(timer.id());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->endTime().has_value(), c.stopsTheTimer);
        const QList<Tag> tags = sideService().getAllTags();
        const auto named = std::count_if(tags.begin(), tags.end(),
                                         [&](const Tag& tag) { return tag.name() == QLatin1String(c.tag); });
        EXPECT_EQ(named, 1) << "the typed tag was not made, or made twice";
        const auto tag = std::find_if(tags.begin(), tags.end(),
                                      [&](const Tag& tag) { return tag.name() == QLatin1String(c.tag); });
        EXPECT_TRUE(tag != tags.end() && kept->tagId() == tag->id()) << "the record lost the typed tag";
        if (c.leave == Leave::tab) {
            EXPECT_EQ(kept->comment(), QString("notes"));
        }
    }

    // The next start of the program, with a state and views of its own: the still running timer's
    // field shows the name typed before Quit.
    harness.unload();
    settle();
    const std::unique_ptr<AppState> before = std::move(state);
    const std::unique_ptr<AppStateCommands> commandsBefore = std::move(commands);
    const std::unique_ptr<AppContext> contextBefore = std::move(context);
    start();
    commands = std::make_unique<AppStateCommands>(*state);
    context = std::make_unique<AppContext>(*state, *commands);
    AppContext::install(context.get());
    QuickHarness restarted;
    ASSERT_TRUE(restarted.load(QStringLiteral("import Quorva\nMainWindow {}")));
    EXPECT_TRUE(restarted.waitFor([&] {
        settle();
        QQuickItem* field = restarted.item("tagNameField");
        return field && field->property("text").toString() == QStringLiteral("Eta");
    })) << "the field does not show the tag after a restart";
    restarted.unload();
    settle();
}

// The keys that were in a timer stopped with Stop All (Ctrl+.) go on to its record at the next
// frame. On a busy machine that frame may come only after the user has pressed Ctrl+N and the new
// timer's tag field has taken the keys: they stay there, and what is typed, before that frame and
// after it, goes to the new timer, none of it to the stopped one.
TEST_F(UserWork, KeysTakenByANewTimerBeforeTheNextFrameStayWithIt) {
    ASSERT_TRUE(showMainWindow());
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
    const TimeRecord stopped = state->runningTimers().first();
    QQuickItem* stoppedField = findInside(shownItems("runningTimerRow").first(), "tagNameField");
    ASSERT_TRUE(harness.waitFor([&] { return stoppedField->hasActiveFocus(); }));
    harness.typeText(QStringLiteral("Beta"));
    harness.pressKey(Qt::Key_Tab);
    harness.typeText(QStringLiteral("notes"));

    HeldFrames held(harness.window());
    harness.pressKey(Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return state->runningTimers().isEmpty();
    })) << "the stop never completed";
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_EQ(state->runningTimers().size(), 1);
    harness.typeText(QStringLiteral("Gam"));
    held.release();

    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
    QQuickItem* field = findInside(shownItems("runningTimerRow").first(), "tagNameField");
    for (int frame = 0; frame < 3; ++frame)
        waitForFrame();
    EXPECT_TRUE(field->hasActiveFocus()) << "the keys went to " << focusedName().toStdString();
    harness.typeText(QStringLiteral("ma"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Gamma"));
    settle();
    const std::optional<TimeRecord> kept = stored(stopped.id());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->comment(), QString("notes")) << "keys meant for the new timer reached the stopped one";
    const QList<Tag> tags = sideService().getAllTags();
    const auto beta = std::find_if(tags.begin(), tags.end(),
                                   [](const Tag& tag) { return tag.name() == QStringLiteral("Beta"); });
    EXPECT_TRUE(beta != tags.end() && kept->tagId() == beta->id()) << "the stopped timer lost its tag";
}

// The keys of a stopped timer follow its record for some frames, as its rows may be made again
// meanwhile. A click on the list's background in that time gives the list the keys for good: the
// next frame does not take them back to the record.
TEST_F(UserWork, AClickOnTheListsBackgroundKeepsTheKeysFromAStoppedTimersRecord) {
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 1; }));
    QQuickItem* field = findInside(shownItems("runningTimerRow").first(), "tagNameField");
    ASSERT_TRUE(harness.waitFor([&] { return field->hasActiveFocus(); }));
    harness.pressKey(Qt::Key_Period, Qt::ControlModifier);
    // The first frame after the stop puts the keys on the record's row among today's records.
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        QQuickItem* focused = harness.window()->activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("recordRow");
    })) << "the keys are on "
        << focusedName().toStdString();

    QQuickItem* list = harness.require("mainList");
    {
        // The click comes before the frames that follow the record.
        HeldFrames held(harness.window());
        pointer.clickAt(list->mapToScene({6, list->height() / 2}));
        ASSERT_TRUE(list->hasActiveFocus()) << focusedName().toStdString();
    }
    for (int frame = 0; frame < 5; ++frame)
        waitForFrame();
    EXPECT_TRUE(list->hasActiveFocus()) << "the keys went back to " << focusedName().toStdString();
}

// Tab goes through the controls of the timer the keys are in (its tag, its comment, its own
// fields and buttons) and then on to the next timer down the window, never back up to the first;
// Shift+Tab goes the other way. Also right after Return has taken the typed tag.
TEST_F(UserWork, TabStaysInTheTimerAndGoesOnDownTheWindow) {
    ASSERT_TRUE(showMainWindow());
    for (int i = 0; i < 3; ++i) {
        harness.pressKey(Qt::Key_N, Qt::ControlModifier);
        settle();
        ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == i + 1; }));
    }
    const QList<QQuickItem*> rows = shownItems("runningTimerRow");
    const auto rowOf = [&](QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (const auto found = rows.indexOf(item); found >= 0)
                return int(found);
        return -1;
    };
    const auto focused = [&] { return harness.window()->activeFocusItem(); };
    QQuickItem* newestField = findInside(rows[2], "tagNameField");
    ASSERT_TRUE(harness.waitFor([&] { return newestField->hasActiveFocus(); }));

    harness.typeText(QStringLiteral("Beta"));
    harness.pressKey(Qt::Key_Return);
    settle();
    harness.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), findInside(rows[2], "commentTextArea"))
        << focused()->objectName().toStdString() << " in timer " << rowOf(focused()) << ": "
        << focused()->metaObject()->className();
    harness.typeText(QStringLiteral("next words"));
    EXPECT_EQ(findInside(rows[2], "commentTextArea")->property("text").toString(),
              QStringLiteral("next words"));
    for (QQuickItem* row : {rows[0], rows[1]})
        EXPECT_EQ(findInside(row, "tagNameField")->property("text").toString(), QString())
            << "typed into another timer";
    // From the chip of the tag (Down from the field), Tab goes on to the comment as well.
    newestField->forceActiveFocus();
    harness.pressKey(Qt::Key_Down);
    QQuickItem* chip = findInside(rows[2], "tagChip-Beta");
    ASSERT_TRUE(chip);
    ASSERT_TRUE(harness.waitFor([&] { return chip->hasActiveFocus(); }));
    harness.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), findInside(rows[2], "commentTextArea")) << focusedText().toStdString();

    // Onwards from each timer's tag field: its own controls, then the next timer's tag field (for
    // the last one, whatever follows it further down, but none of the timers above).
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        findInside(rows[start], "tagNameField")->forceActiveFocus();
        int presses = 0;
        while (rowOf(focused()) == start && ++presses < 40)
            harness.pressKey(Qt::Key_Tab);
        ASSERT_GT(presses, 2) << "Tab left the timer before its comment and buttons";
        if (start < 2) {
            EXPECT_EQ(focused(), findInside(rows[start + 1], "tagNameField")) << focusedText().toStdString();
        } else {
            EXPECT_EQ(rowOf(focused()), -1) << "Tab went back up to timer " << rowOf(focused());
        }
    }
    // Back from the second timer's tag field: into the first timer, at its last control.
    findInside(rows[1], "tagNameField")->forceActiveFocus();
    harness.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(rowOf(focused()), 0) << focusedText().toStdString();
    EXPECT_EQ(focused(), findInside(rows[0], "stopTimerButton"));
    harness.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), findInside(rows[1], "tagNameField"));
}

// While a deletion card shows, every Stop and Discard of the running timers that the list shows
// can be pressed, wherever the list is scrolled: the card lies over none of them. A press is let
// go off the button, so it clicks nothing.
TEST_F(UserWork, TheDeletionCardLeavesTheTimersStopAndDiscardPressable) {
    for (int i = 0; i < 10; ++i)
        addFinished(local(2025, 3, 7, 1, 0).addSecs(i * 600), local(2025, 3, 7, 1, 5).addSecs(i * 600),
                    QStringLiteral("done %1").arg(i));
    reload();
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    for (int i = 0; i < 3; ++i) {
        run(state->startTimer(std::nullopt, QStringLiteral("timer %1").arg(i)));
        clock->advance(std::chrono::minutes(1));
    }
    ASSERT_TRUE(harness.waitFor([&] { return shownItems("runningTimerRow").size() == 3; }));
    pointer.click(findInside(shownItems("runningTimerRow").first(), "cancelTimerButton"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return shownItems("runningTimerRow").size() == 2 && harness.item("deletionToast");
    }));
    QQuickItem* card = harness.require("deletionToast");
    ASSERT_TRUE(harness.waitFor([&] { return card->opacity() > 0.99; }));
    harness.processEvents(400);
    QQuickItem* list = harness.require("mainList");
    const auto sceneRect = [](QQuickItem* item) { return QRectF(item->mapToScene({0, 0}), item->size()); };
    const QRectF window(QPointF(0, 0), QSizeF(harness.window()->size()));

    int probed = 0;
    for (int notch = 0; notch < 80; ++notch) {
        const QRectF inList = sceneRect(list).intersected(window);
        for (const char* name : {"stopTimerButton", "cancelTimerButton"}) {
            for (QQuickItem* button : shownItems(QString::fromLatin1(name))) {
                const QRectF inSight = sceneRect(button).intersected(inList);
                if (inSight.height() < 8)
                    continue;
                EXPECT_FALSE(inSight.intersects(sceneRect(card)))
                    << name << " lies under the card with the list at "
                    << list->property("contentY").toDouble();
                QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier,
                                  inSight.center().toPoint());
                EXPECT_TRUE(button->property("down").toBool())
                    << "a press on " << name << " did not reach it with the list at "
                    << list->property("contentY").toDouble();
                QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
                harness.processEvents(20);
                ++probed;
            }
        }
        const double contentY = list->property("contentY").toDouble();
        if (contentY >= list->property("contentHeight").toDouble() - list->height() - 0.5)
            break;
        pointer.wheel(sceneRect(list).center() + QPointF(-list->width() / 2 + 6, 0), 1);
        ASSERT_TRUE(harness.waitFor([&] { return !list->property("moving").toBool(); }));
    }
    EXPECT_GT(probed, 4);
    EXPECT_EQ(state->runningTimers().size(), 2) << "a probe clicked a button";
    EXPECT_EQ(state->pendingDeletions().size(), 1);
    EXPECT_TRUE(card->isVisible());
}

// After a click on the list's background the keys scroll the list, also when the control that had
// them has gone with its timer (stopped with its own button).
TEST_F(UserWork, AClickOnTheListsBackgroundLetsTheKeysScrollIt) {
    for (int i = 0; i < 12; ++i)
        addFinished(local(2025, 3, 7, 1, 0).addSecs(i * 600), local(2025, 3, 7, 1, 5).addSecs(i * 600),
                    QStringLiteral("done %1").arg(i));
    reload();
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return shownItems("runningTimerRow").size() == 1;
    }));
    pointer.click(harness.require("stopTimerButton"));
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return shownItems("runningTimerRow").isEmpty();
    }));
    QQuickItem* list = harness.require("mainList");
    const double end = list->property("contentHeight").toDouble() - list->height();
    ASSERT_GT(end, list->height() + 40) << "the list is too short to scroll a page";
    pointer.clickAt(list->mapToScene({6, list->height() / 2}));
    EXPECT_TRUE(list->hasActiveFocus()) << focusedText().toStdString();

    const double page = list->height() - 40;
    const struct {
        Qt::Key key;
        double contentY;
    } keys[] = {{Qt::Key_PageDown, page}, {Qt::Key_Down, page + 40},    {Qt::Key_Up, page},
                {Qt::Key_End, end},       {Qt::Key_PageUp, end - page}, {Qt::Key_Home, 0}};
    for (const auto& k : keys) {
        harness.pressKey(k.key);
        EXPECT_NEAR(list->property("contentY").toDouble(), k.contentY, 0.5) << "key " << int(k.key);
    }
}

// The editor sheet opened from a row of Today or of the history lies over other rows of both
// lists. A click on one of its thumbnails opens the preview and nothing else, and a click on a tag
// chip picks the tag and nothing else: no row beneath takes the click (it put its own record into
// the open sheet, whose Delete would then have deleted that record), no second sheet opens.
void UserWork::clickInTheSheetOverTheLists(const QString& rows, const QString& sheetName,
                                           const QString& target) {
    run(state->createTagThrowing(QStringLiteral("Work")));
    for (int i = 0; i < 10; ++i)
        addFinished(local(2025, 3, 7, 3, 0).addSecs(i * 1200), local(2025, 3, 7, 3, 15).addSecs(i * 1200),
                    QStringLiteral("today %1").arg(i));
    for (int day = 1; day < 7; ++day)
        for (int i = 0; i < 2; ++i)
            addFinished(local(2025, 3, day, 9 + i, 0), local(2025, 3, day, 9 + i, 30),
                        QStringLiteral("day %1 row %2").arg(day).arg(i));
    const TimeRecord record =
        addFinished(local(2025, 3, 7, 8, 0), local(2025, 3, 7, 8, 30), QStringLiteral("photos"),
                    {picture(Qt::darkCyan, {400, 300}), picture(Qt::darkRed, {400, 300})});
    reload();
    const QString id = UuidText::format(record.id());
    ASSERT_TRUE(showMainWindow());
    UserPointer pointer(harness.window());
    // The list scrolled with the keys until the record's row is in the upper half of the window;
    // a row below the window is not drawn until it comes into it.
    QQuickItem* row = nullptr;
    const auto rowTop = [&] {
        row = nullptr;
        for (QQuickItem* shown : shownItems(rows))
            if (shown->property("recordId").toString() == id)
                row = shown;
        return row ? row->mapToScene({}).y() : std::numeric_limits<double>::infinity();
    };
    for (int key = 0; key < 60 && rowTop() > harness.window()->height() / 2.0; ++key) {
        harness.pressKey(rowTop() > harness.window()->height() * 1.5 ? Qt::Key_PageDown : Qt::Key_Down);
        harness.processEvents(20);
    }
    ASSERT_LE(rowTop(), harness.window()->height() / 2.0);
    ASSERT_TRUE(row);
    pointer.click(row);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        return harness.item("imageThumbnail-1") &&
               harness.item("imageThumbnail-1")->property("ready").toBool();
    }));
    harness.processEvents(100);
    QPointer<QQuickItem> clicked = harness.require(target);
    ASSERT_TRUE(clicked);
    const QPointF at = clicked->mapToScene({clicked->width() / 2, clicked->height() / 2});
    QStringList beneath;
    for (const char* name : {"recordRow", "historyRecordRow"})
        for (QQuickItem* shown : shownItems(name))
            if (QRectF(shown->mapToScene({}), shown->size()).contains(at))
                beneath.append(shown->property("recordId").toString());
    ASSERT_FALSE(beneath.isEmpty()) << "no row lies beneath the thumbnail";
    ASSERT_EQ(shownItems("recordEditor").size(), 1);
    ASSERT_TRUE(clicked) << "the sheet's content was rebuilt";

    pointer.click(clicked);
    const bool thumbnail = target.startsWith(QStringLiteral("imageThumbnail"));
    if (thumbnail) {
        ASSERT_TRUE(harness.waitFor([&] {
            settle();
            return QuickLookPresenter::current() && showsItsPicture(QuickLookPresenter::current()->window());
        }));
    }
    settle();
    if (thumbnail)
        EXPECT_TRUE(QuickLookPresenter::current()->window()->title().startsWith(QStringLiteral("Image 2")));
    else
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return harness.require("tagNameField")->property("text").toString() == QStringLiteral("Work");
        })) << harness.require("tagNameField")->property("text").toString().toStdString();
    EXPECT_EQ(shownItems("recordEditor").size(), 1) << "a second editor opened";
    QObject* sheet = harness.find(sheetName);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->property("opened").toBool());
    EXPECT_EQ(sheet->property("record").value<QJSValue>().property("id").toString(), id)
        << "the sheet took the record of the row beneath";
    // The record each list has open in its sheet: only the clicked one, in its own list.
    QObject* history = QQmlProperty::read(harness.find("historySection"), "controller").value<QObject*>();
    ASSERT_TRUE(history);
    const QString todays = QQmlProperty::read(harness.find("todaySection"), "editingRecordId").toString();
    const QString historys = history->property("editingRecordId").toString();
    EXPECT_EQ(rows == "recordRow" ? todays : historys, id);
    EXPECT_EQ(rows == "recordRow" ? historys : todays, QString()) << "the other list opened its sheet";
    if (thumbnail)
        closeOnceShown(QuickLookPresenter::current()->window());
}

TEST_F(UserWork, AThumbnailClickInTodaysSheetOpensOnlyThePreview) {
    clickInTheSheetOverTheLists("recordRow", "recordEditorSheet", "imageThumbnail-1");
}

TEST_F(UserWork, AThumbnailClickInTheHistorysSheetOpensOnlyThePreview) {
    clickInTheSheetOverTheLists("historyRecordRow", "historyEditorSheet", "imageThumbnail-1");
}

TEST_F(UserWork, ATagChipClickInTodaysSheetOnlyPicksTheTag) {
    clickInTheSheetOverTheLists("recordRow", "recordEditorSheet", "tagChip-Work");
}

// Running timers keep one order, the order they were started in, through reloads and restarts.
TEST_F(UserWork, RunningTimersKeepTheirOrderThroughReloads) {
    ASSERT_TRUE(show("ContentView"));
    for (const char* name : {"A", "B", "C"}) {
        run(state->startTimer(std::nullopt, QString::fromLatin1(name)));
        clock->advance(std::chrono::minutes(1));
    }
    const auto shownOrder = [&] {
        QStringList names;
        for (QQuickItem* row : shownItems("runningTimerRow")) {
            const QQuickItem* editor = row->property("editor").value<QQuickItem*>();
            names.append(editor ? editor->property("record").toMap().value("comment").toString()
                                : QStringLiteral("<no editor>"));
        }
        return names;
    };
    const QStringList expected{"A", "B", "C"};
    EXPECT_EQ(shownOrder(), expected);
    harness.pressKey(Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shownOrder(), expected);
    harness.pressKey(Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shownOrder(), expected);
}

// The window opened after a run that ended on a full disk: the changes it kept aside are saved on
// this start.
class StartAfterAFullDisk : public MainViewOnFolder {
protected:
    void SetUp() override {
        const TimeRecord kept{QUuid::createUuid(),
                              local(2025, 3, 7, 7),
                              local(2025, 3, 7, 8),
                              std::nullopt,
                              QStringLiteral("typed on a full disk"),
                              {},
                              {}};
        const SharedDocument month = AutomergeDocument::create();
        AutomergeTimeRecord::create(month, automerge::ROOT, kept);
        AutomergeDocument::commitNow(*month);
        // Kept by a run that has ended.
        KeptChangesFolder(folder).keep({{KeptChangesFolder::monthPath({2025, 3}), month}});
        MainViewOnFolder::SetUp();
    }
};

// That the kept changes were saved is news, not a fault: its notice wears the information mark in
// the accent colour, while an error beside it keeps the red warning mark.
TEST_F(StartAfterAFullDisk, TheKeptChangesSavedAreToldAsInformationNotAsAnError) {
    QQuickWindow* window =
        loadAndSettle(QStringLiteral("import Quorva\nMainWindow { width: 760; height: 640 }"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(harness.waitFor([&] {
        settle();
        const QList<TimeRecord> today = state->todayRecords();
        return std::any_of(today.cbegin(), today.cend(), [](const TimeRecord& record) {
            return record.comment() == QStringLiteral("typed on a full disk");
        });
    })) << "the kept record is not shown";
    facade().failSaves = QStringLiteral("Read-only file system");
    harness.pressKey(Qt::Key_N, Qt::ControlModifier);
    settle();
    facade().failSaves.reset();
    // The mark beside the notice that opens so.
    const auto symbolOf = [&](const QString& opening) -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == QStringLiteral("errorToastMessage") && item->isVisible() &&
                item->property("text").toString().startsWith(opening))
                return findInside(item->parentItem(), QStringLiteral("errorToastSymbol"));
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(window->contentItem());
    };
    QQuickItem* information = nullptr;
    QQuickItem* error = nullptr;
    ASSERT_TRUE(harness.waitFor([&] {
        information =
            symbolOf(QStringLiteral("Changes kept from the last run were saved in the data folder."));
        error = symbolOf(QStringLiteral("The timer did not start."));
        return information && error;
    })) << "a notice is missing";
    EXPECT_EQ(information->property("name").toString(), QStringLiteral("info.circle"));
    EXPECT_EQ(error->property("name").toString(), QStringLiteral("exclamation.circle"));
    EXPECT_NE(information->property("color").value<QColor>(), error->property("color").value<QColor>())
        << "the information is red as an error";
}

} // namespace
} // namespace quorva::test
