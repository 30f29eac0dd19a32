#pragma once

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "shared/tracking/Clock.h"

class QQmlEngine;
class QJSEngine;

namespace quorva {

// The time the views show, as the `Clock` singleton: `now` moves once a second, so a binding such
// as `DurationFormatter.format(Clock.now - record.start)` redraws running durations on its own.
//
// Tests inject a ManualClock before the first view is created (ViewClock::setSource) and move time
// with it; the program uses the system clock.
class ViewClock : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clock)
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY tick)
    Q_PROPERTY(double nowMs READ nowMs NOTIFY tick)

public:
    static constexpr std::chrono::milliseconds tickInterval{1000};

    explicit ViewClock(std::shared_ptr<Clock> source, QObject* parent = nullptr);
    ~ViewClock() override;

    // The clock the next singleton ticks on; nothing restores the system clock.
    static void setSource(std::shared_ptr<Clock> source);
    static std::shared_ptr<Clock> source();
    // The source's time now, for models that stamp rows with the time the views show.
    static QDateTime currentTime() { return source()->now(); }
    static ViewClock* create(QQmlEngine*, QJSEngine*);

    QDateTime now() const { return m_now; }
    double nowMs() const { return static_cast<double>(m_now.toMSecsSinceEpoch()); }

signals:
    void tick();

private:
    std::shared_ptr<Clock> m_source;
    std::unique_ptr<RepeatingTimer> m_timer;
    QDateTime m_now;
};

} // namespace quorva
