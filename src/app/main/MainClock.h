#pragma once

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "shared/tracking/Clock.h"

class QQmlEngine;
class QJSEngine;

namespace quorva {

// The once-a-second beat of the running durations and the undo countdowns. Only the texts bound to
// `nowMs` are re-evaluated on a tick, so the rest of each row stays as drawn. The process uses the
// wall clock; tests install a clock they move by hand before creating views.
class MainClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double nowMs READ nowMs NOTIFY ticked)

public:
    explicit MainClock(QObject* parent = nullptr);
    ~MainClock() override;

    double nowMs() const { return double(m_now.toMSecsSinceEpoch()); }

    static void install(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> clock();
    static QDateTime now() { return clock()->now(); }

signals:
    void ticked();

private:
    void tick();

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<RepeatingTimer> m_timer;
    QDateTime m_now;
};

} // namespace quorva
