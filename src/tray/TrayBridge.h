#pragma once

// The one contract between the application and its tray plug-in (libquorvatray.so). Both sides
// compile this header and neither links the other: the application loads the plug-in at run time,
// checks that its instance answers QuorvaTrayPlugin, and passes an object answering
// QuorvaTrayDelegate. Only these calls and plain values cross.

#include <QObject>
#include <QRectF>
#include <QtPlugin>

// Implemented by the plug-in, called by the application on the main thread.
class QuorvaTrayPlugin {
public:
    virtual ~QuorvaTrayPlugin() = default;

    // Shows the status icon (once; later calls only take the new delegate). The plug-in keeps the
    // delegate weakly: it must be a QObject that also answers QuorvaTrayDelegate.
    virtual void install(QObject* delegate) = 0;
    // Removes the status icon; a later install shows it again.
    virtual void uninstall() = 0;
    // Whether at least one timer runs; drives the icon and the menu. Works before install.
    virtual void setRunning(bool running) = 0;
    // Whether a timer can be started now (not before a data folder is chosen); "Start Timer" is
    // disabled while it cannot. Works before install; true until told otherwise.
    virtual void setCanStart(bool canStart) = 0;
};

// Implemented by the application, called by the plug-in on the main thread.
class QuorvaTrayDelegate {
public:
    virtual ~QuorvaTrayDelegate() = default;

    // The icon was clicked; the rectangle is its place on the screen (empty when the tray host does
    // not say where the icon is).
    virtual void trayToggleMiniWindow(const QRectF& statusItemFrame) = 0;
    virtual void trayStartTimer() = 0;
    virtual void trayStopAllTimers() = 0;
    virtual void trayOpenMainWindow() = 0;
};

#define QuorvaTrayPlugin_iid "dev.quorva.QuorvaTrayPlugin/1.1"
#define QuorvaTrayDelegate_iid "dev.quorva.QuorvaTrayDelegate/1.0"
Q_DECLARE_INTERFACE(QuorvaTrayPlugin, QuorvaTrayPlugin_iid)
Q_DECLARE_INTERFACE(QuorvaTrayDelegate, QuorvaTrayDelegate_iid)
