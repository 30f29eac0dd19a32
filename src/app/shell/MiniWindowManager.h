#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorva {

// Opens and closes the small always-on-top window with the running timers, places it (under the
// tray icon, or where the user left it) and remembers where it was. The window itself comes from a
// factory, so that tests and the program can create it on their own QML engine.
class MiniWindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.miniWindow")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY miniWindowStateChanged)

public:
    static const QString originKey; // "miniWindowOrigin"
    using WindowFactory = std::function<QQuickWindow*()>;

    MiniWindowManager(std::shared_ptr<QSettings> defaults, bool testMode, QObject* parent = nullptr);
    ~MiniWindowManager() override;

    // Without a factory the window cannot open (the request is refused, a placement stays pending).
    void setWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }

    bool isOpen() const { return !m_window.isNull(); }
    // Null also while the window is being destroyed.
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.data()); }
    const std::optional<QRectF>& pendingPlacement() const { return m_pendingPlacement; }

    // Closes the open window (the rectangle is then ignored), else opens one centred under
    // `placingNear` when given (an empty rectangle means none).
    void toggle(std::optional<QRectF> placingNear);
    Q_INVOKABLE void toggle() { toggle(std::nullopt); }
    Q_INVOKABLE void toggleNear(const QRectF& rectangle) { toggle(rectangle); }
    void saveOriginIfOpen();

signals:
    void miniWindowStateChanged();

private:
    void open();
    void close();
    void place(QQuickWindow* window);

    std::shared_ptr<QSettings> m_defaults;
    bool m_testMode;
    WindowFactory m_factory;
    // Held as a QObject: the window's signals arrive also while it is being destroyed, when it is no
    // longer a QQuickWindow, and comparing or reading it must not cast it to one.
    QPointer<QObject> m_window;
    std::optional<QRectF> m_pendingPlacement;
};

} // namespace quorva
