#include "shared/tracking/SystemClock.h"

#include <QTimer>

namespace quorva {

namespace {

class EventLoopTimer : public RepeatingTimer {
public:
    EventLoopTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        // Polls and the housekeeping tick want their period, not a coalesced approximation of it.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<RepeatingTimer> SystemClock::startRepeating(std::chrono::milliseconds interval,
                                                            std::function<void()> tick) {
    return std::make_unique<EventLoopTimer>(interval, std::move(tick));
}

} // namespace quorva
