#include "NextFrame.h"

#include <QGuiApplication>
#include <QPromise>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace quorva {

QFuture<void> nextFrameOfShownWindows(QObject* context, std::chrono::milliseconds longest) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto waiting = std::make_shared<int>(0);
    auto finish = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isExposed())
            continue;
        ++*waiting;
        // Swapped on the render thread where there is one; counted here.
        QObject::connect(
            quick, &QQuickWindow::frameSwapped, context,
            [waiting, finish] {
                if (--*waiting == 0)
                    finish();
            },
            Qt::SingleShotConnection);
        quick->update();
    }
    QTimer::singleShot(*waiting > 0 ? longest : std::chrono::milliseconds(0), context, finish);
    return future;
}

} // namespace quorva
