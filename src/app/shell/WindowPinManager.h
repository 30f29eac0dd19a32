#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quorva {

// Keeps the main window above other applications' windows on request and remembers that choice
// ("windowPinned") across launches.
class WindowPinManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.windowPin")
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY isPinnedChanged)

public:
    static const QString isPinnedKey; // "windowPinned"

    explicit WindowPinManager(std::shared_ptr<QSettings> defaults, QObject* parent = nullptr);

    bool isPinned() const { return m_isPinned; }
    // Stores the choice (always), notifies only on a change; leaves the window alone.
    void setPinned(bool pinned);
    Q_INVOKABLE void toggle();

    // The window pinning applies to; none until the main window exists.
    void setMainWindow(QWindow* window);
    QWindow* mainWindow() const { return m_mainWindow; }
    // Applies the stored choice to the main window.
    void updateWindowLevel();

signals:
    void isPinnedChanged();

private:
    std::shared_ptr<QSettings> m_defaults;
    QPointer<QWindow> m_mainWindow;
    bool m_isPinned = false;
};

} // namespace quorva
