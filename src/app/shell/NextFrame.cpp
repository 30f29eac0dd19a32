#include "NextFrame.h"

#include <QGuiApplication>
#include <QPromise>
#include <QQuickWindow>
#include <QTimer>

namespace quorva {

namespace {

// One wait, a child of its context: going with it cancels the future if it was not done yet.
class FrameWait : public QObject {
public:
    explicit FrameWait(QObject* context) : QObject(context) { m_promise.start(); }
    QFuture<void> future() { return m_promise.future(); }
    void expectFrame() { ++m_windows; }
    void frameDrawn() {
        if (--m_windows == 0)
            finish();
    }
    void finish() {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.finish();
        deleteLater();
    }
    int windows() const { return m_windows; }

private:
    QPromise<void> m_promise;
    int m_windows = 0;
    bool m_finished = false;
};

} // namespace

QFuture<void> nextFrameOfShownWindows(QObject* context, std::chrono::milliseconds longest) {
    auto* wait = new FrameWait(context);
    const QFuture<void> future = wait->future();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isExposed())
            continue;
        wait->expectFrame();
        // Swapped on the render thread where there is one; counted on the context's.
        QObject::connect(
            quick, &QQuickWindow::frameSwapped, wait, [wait] { wait->frameDrawn(); },
            Qt::SingleShotConnection);
        quick->update();
    }
    QTimer::singleShot(wait->windows() > 0 ? longest : std::chrono::milliseconds(0), wait,
                       [wait] { wait->finish(); });
    return future;
}

} // namespace quorva
