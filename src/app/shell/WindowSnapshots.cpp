/*
 * Drives the running program through a chain of single-shot timers that save window images and
 * then end it. Each step schedules the next: wait for loading, let the window settle, take the
 * main window, then the mini window. A first run passes through the waiting step twice, because a
 * storage folder must be chosen in between.
 */
#include "WindowSnapshots.h"

#include "AppContext.h"
#include "MiniWindowManager.h"
#include "StorageSetupController.h"
#include "shared/utilities/Logger.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

namespace quorva {

std::unique_ptr<WindowSnapshots> WindowSnapshots::fromEnvironment(AppContext& context,
                                                                  QQuickWindow& mainWindow) {
    const QString folder = qEnvironmentVariable("QUORVA_APP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return nullptr;
    QDir().mkpath(folder);
    return std::make_unique<WindowSnapshots>(QDir(folder), context, mainWindow);
}

WindowSnapshots::WindowSnapshots(QDir folder, AppContext& context, QQuickWindow& mainWindow)
    : m_folder(std::move(folder)), m_context(context), m_mainWindow(&mainWindow) {
    // The zero timer lets the constructor return and the event loop run before the first step.
    QTimer::singleShot(0, this, &WindowSnapshots::start);
}

void WindowSnapshots::start() {
    // Loads start when the content appears and may run a while on a busy machine.
    auto* poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (m_context.state()->isLoading())
            return;
        poll->stop();
        poll->deleteLater();
        // With nothing loading, the first picture comes after about 100 + 1500 = 1600 ms.
        QTimer::singleShot(settleMs, this, &WindowSnapshots::takeMainWindow);
    });
    poll->start();
}

// A missing window, an empty grab or a failed write returns false; the callers go on regardless,
// so a failed picture does not change the exit code.
bool WindowSnapshots::save(QQuickWindow* window, const QString& name) {
    if (!window)
        return false;
    const QImage image = window->grabWindow();
    const QString path = m_folder.filePath(name);
    if (image.isNull() || !image.save(path)) {
        qCWarning(AppLogger::app, "Could not save %s", qUtf8Printable(path));
        return false;
    }
    qCInfo(AppLogger::app, "Saved %s", qUtf8Printable(path));
    return true;
}

void WindowSnapshots::takeMainWindow() {
    if (!m_context.storageSetup()->hasSelectedLocation()) {
        // The first run: picture the setup, then go on as a user pressing "Use Default Location".
        save(m_mainWindow, QStringLiteral("app-storage-setup.png"));
        m_context.storageSetup()->useDefaultLocation();
        if (!m_context.storageSetup()->hasSelectedLocation()) {
            qCWarning(AppLogger::app, "%s", qUtf8Printable(m_context.storageSetup()->errorMessage()));
            QCoreApplication::exit(1);
            return;
        }
        // Wait for loading and settling again. The next pass finds a selected location and takes
        // the main window, so this happens once.
        start();
        return;
    }
    save(m_mainWindow, QStringLiteral("app-main-window.png"));
    // Toggling an open window would close it, hence the test.
    if (!m_context.miniWindow()->isOpen())
        m_context.miniWindow()->toggle();
    QTimer::singleShot(settleMs, this, &WindowSnapshots::takeMiniWindow);
}

void WindowSnapshots::takeMiniWindow() {
    save(m_context.miniWindow()->window(), QStringLiteral("app-mini-timer-window.png"));
    QCoreApplication::quit();
}

} // namespace quorva
