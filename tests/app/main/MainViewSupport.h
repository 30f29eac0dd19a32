#pragma once

// The main and mini window views over an application state on a temporary folder, with storage
// jobs and the clock moved by the test, and a small stand-in for the record editor.

#include <QBuffer>
#include <QImage>
#include <QQmlProperty>
#include <QSignalSpy>

#include "../state/AppStateTestSupport.h"
#include "QuickTestSupport.h"
#include "app/components/ViewClock.h"
#include "app/editor/RecordEditorHandle.h"
#include "app/shell/AppContext.h"
#include "app/state/AppStateCommands.h"

namespace quorva::test {

// Shows the record's tag text and comment in a field row, like the real editor's first line, and
// offers the editor's signals to the test.
inline const char* stubEditorComponent = R"(Component {
        Rectangle {
            id: editor
            objectName: "editor-" + (record && record.comment ? record.comment : "untitled")
            property var record: ({})
            property bool compact
            property bool startInEditMode
            property bool alwaysEditing
            property string deleteError
            property int extraHeight: 0
            signal deleteRequested()
            signal dismissEdit()
            signal recordUpdated(var record)
            signal timerAlert(string title, string message)
            implicitWidth: 520
            implicitHeight: 84 + extraHeight
            color: "transparent"
            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    Rectangle { width: 10; height: 10; radius: 5; color: "#4f8fd9"; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: editor.record && editor.record.comment ? editor.record.comment : "No comment"; font.pixelSize: 14; color: Theme.primaryText }
                }
                Rectangle {
                    width: parent.width; height: 30; radius: 6; color: Theme.fieldBackground
                    Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "Started " + (editor.record && editor.record.startTime ? editor.record.startTime.substr(11, 5) : ""); color: Theme.secondaryText; font.pixelSize: 12 }
                }
                Row {
                    spacing: 8
                    Rectangle { width: 70; height: 24; radius: 6; color: Theme.accent; Text { anchors.centerIn: parent; text: "Stop"; color: Theme.accentText; font.pixelSize: 12 } }
                    Rectangle { width: 70; height: 24; radius: 6; color: Theme.secondaryFill; Text { anchors.centerIn: parent; text: "Discard"; color: Theme.destructive; font.pixelSize: 12 } }
                }
            }
        }
    })";

class MainViewOnFolder : public StateOnFolder {
protected:
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;
    QuickHarness harness;

    void SetUp() override {
        StateOnFolder::SetUp();
        start();
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
        ViewClock::setSource(clock);
    }
    void TearDown() override {
        settle();
        ViewClock::setSource(nullptr);
        StateOnFolder::TearDown();
    }

    // A window of the given size holding `type` with the stand-in editor (or the given editor
    // component; "null" for the real one), filling it.
    QQuickWindow* show(const QString& type, QSize size = {760, 640}, const QString& extra = {},
                       const QString& editor = QString::fromUtf8(stubEditorComponent)) {
        const QString source =
            QStringLiteral("import QtQuick\nimport Quorva\nThemedWindow {\n    id: testWindow\n"
                           "    width: %1; height: %2; visible: true; color: Theme.groupedBackground\n"
                           "    property int settingsRequests: 0\n    property int historyReloads: 0\n"
                           "    %3 {\n        objectName: \"viewUnderTest\"\n"
                           "        anchors.fill: parent\n        editorComponent: %4\n%5    }\n}\n")
                .arg(size.width())
                .arg(size.height())
                .arg(type, editor, extra);
        QQuickWindow* window = harness.load(source);
        settle();
        // A view that starts the state's first load draws what it published before the rest of
        // the history is read: the window as its user meets it once that is done too.
        EXPECT_TRUE(harness.waitFor([&] {
            settle();
            return !state->isLoading();
        }));
        waitForFrame();
        return window;
    }

    QString text(const QString& objectName) {
        QObject* found = harness.find(objectName);
        return found ? QQmlProperty::read(found, QStringLiteral("text")).toString() : QString();
    }

    TimeRecord startTimerNow(const QString& comment, std::optional<QUuid> tagId = {}) {
        run(state->startTimer(tagId, comment));
        waitForFrame();
        return state->runningTimers().last();
    }

    // The next frame places new rows; a press before it lands where a row is not yet.
    void waitForFrame() {
        QQuickWindow* window = harness.window();
        if (!window)
            return;
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        window->update();
        drawn.wait(2000);
        settle();
    }

    // A finished record of today, written through a service of its own and then loaded.
    TimeRecord addFinished(QDateTime start, QDateTime end, std::optional<QString> comment = {},
                           QList<QByteArray> images = {}, std::optional<QUuid> tagId = {}) {
        TimeRecord record(QUuid::createUuid(), start, end, tagId, comment, {}, {});
        TimeTrackingService service = sideService();
        service.restoreRecord(record);
        for (const QByteArray& image : images)
            record = service.addImage(image, record, QStringLiteral("png"));
        return record;
    }

    void reload() { run(state->loadData()); }

    // A picture of `size` pixels in one colour with a lighter band, as PNG bytes.
    static QByteArray picture(QColor color, QSize size = {1600, 1200}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        for (int y = size.height() / 3; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, color.lighter(150));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

// A view fixture whose windows build the module's own record editor: the editors run on the test's
// clock, and every window and its editors are gone before the state they edit.
template <class ViewFixture> class WithRealEditor : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        RecordEditorHandle::setClock(this->clock);
    }
    void TearDown() override {
        this->settle();
        this->harness.unload();
        this->settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordEditorHandle::setClock(nullptr);
        ViewFixture::TearDown();
    }
};

} // namespace quorva::test
