/*
 * Numbers loads and outdating changes from one counter, counts the loads in flight separately, and
 * asks the views for a drawing future when the first load is shown.
 */
#include "app/state/LoadGenerations.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace quorva {

LoadGenerations::LoadGenerations(QObject* parent) : QObject(parent) {}

qint64 LoadGenerations::begin() {
    // Two overlapping loads signal only as the count goes from 0 to 1 and back to 0.
    if (m_inFlight++ == 0)
        emit isLoadingChanged();
    return ++m_current;
}

void LoadGenerations::end() {
    if (--m_inFlight == 0)
        emit isLoadingChanged();
}

bool LoadGenerations::show(qint64 generation) {
    // begin() hands out 1 at the lowest, so 0 means nothing was shown yet.
    const bool first = m_shown == 0;
    m_shown = generation;
    if (first && m_viewsDrawn)
        m_firstLoadDrawn = m_viewsDrawn();
    return first;
}

QFuture<void> LoadGenerations::firstLoadDrawn() {
    return m_firstLoadDrawn.isValid() ? m_firstLoadDrawn : afterWaitingEvents(this);
}

QFuture<void> LoadGenerations::afterWaitingEvents(QObject* context) {
    // A promise dropped unfulfilled (the context going first) cancels its future.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QTimer::singleShot(0, context, [promise] { promise->finish(); });
    return future;
}

} // namespace quorva
