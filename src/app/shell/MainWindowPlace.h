#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "app/components/WindowFrame.h"

namespace quorva {

// Keeps the main window where the user left it: follows the frame the window manager reports as
// the window moves, resizes and (un)maximizes, and puts a hidden window back there, inside a
// screen, before it is shown. In test mode (--test-storage) nothing is read or written.
class MainWindowPlace : public QObject {
    Q_OBJECT

public:
    static const QString frameKey; // "mainWindowFrame"
    // A window manager reports a maximized window's new frame and its state one after the other:
    // the frame is read once both have arrived.
    static constexpr int settleMs = 250;

    MainWindowPlace(std::shared_ptr<QSettings> defaults, bool testMode, QObject* parent = nullptr);
    // A change still settling (a move just before quitting) is kept.
    ~MainWindowPlace() override;
    // The same for a program that ends without destroying this.
    void keepSettlingChange();

    // Moves and sizes the window (not yet shown) to the remembered place and follows it from then
    // on; shows it, maximized if it was left so.
    void restoreAndShow(QWindow* window);

private:
    void remember();

    std::shared_ptr<QSettings> m_defaults;
    bool m_testMode;
    QPointer<QWindow> m_window;
    WindowFrame m_last;
    QTimer m_settle;
};

} // namespace quorva
