#pragma once

// A window of app views over its own application state, as the view benchmarks draw them: offscreen
// with the software renderer unless the environment asks for another.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "BenchDataFolder.h"
#include "app/shell/AppContext.h"
#include "app/state/AppStateCommands.h"

namespace quorva::bench {

// The platform defaults the view benchmarks run with; call before building the application.
inline void useOffscreenSoftwareRendering() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

// The window `source` describes, over a state of its own installed as the app context; counts the
// frames it has drawn.
struct BenchWindow {
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateCommands> commands;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    int frames = 0;

    BenchWindow(StorageLocationManagerProtocol& location, AppStateEnvironment environment,
                const QByteArray& source) {
        state = std::make_unique<AppState>(location, std::move(environment));
        commands = std::make_unique<AppStateCommands>(*state);
        context = std::make_unique<AppContext>(*state, *commands);
        AppContext::install(context.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData(source, QUrl(QStringLiteral("qrc:/bench/Root.qml")));
        root.reset(component.create());
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    }
    ~BenchWindow() {
        root.reset();
        engine.reset();
    }

    void waitUntil(const std::function<bool()>& condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Asks for a frame and waits until it has been drawn.
    void drawFrame() {
        const int frame = frames;
        window->update();
        waitUntil([&] { return frames > frame; });
    }
};

} // namespace quorva::bench
