#pragma once

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace quorva {

class AppContext;

// For scripts/screenshots and the process tests: when QUORVA_APP_SCREENSHOT_DIR names a folder, the
// running program walks through its windows and quits. On a first run it saves the setup
// ("app-storage-setup.png") and chooses the default folder; then, once the data is loaded and drawn,
// it saves the main window ("app-main-window.png"), opens the mini-timer window and saves it
// ("app-mini-timer-window.png").
class WindowSnapshots : public QObject {
    Q_OBJECT

public:
    static constexpr int settleMs = 1500;

    static std::unique_ptr<WindowSnapshots> fromEnvironment(AppContext& context, QQuickWindow& mainWindow);

    WindowSnapshots(QDir folder, AppContext& context, QQuickWindow& mainWindow);

private:
    void start();
    void takeMainWindow();
    void takeMiniWindow();
    bool save(QQuickWindow* window, const QString& name);

    QDir m_folder;
    AppContext& m_context;
    QPointer<QQuickWindow> m_mainWindow;
};

} // namespace quorva
