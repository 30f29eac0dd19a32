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
// One clock serves every view, and it ticks only while a binding reads it and a window of the
// program is on screen: a window with nothing running, or one hidden in the tray, is not woken
// at all. Ticks fall on the whole second, so every duration on screen moves at once.
//
// What shows days rather than seconds reads `today` instead, which changes at local midnight and
// wakes the program once for it, not every second.
//
// Tests inject a ManualClock before the first view is created (ViewClock::setSource) and move time
// with it; the program uses the system clock.
class ViewClock : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clock)
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY tick)
    Q_PROPERTY(double nowMs READ nowMs NOTIFY tick)
    Q_PROPERTY(QDate today READ today NOTIFY dayChanged)

public:
    static constexpr std::chrono::milliseconds tickInterval{1000};
    // The longest the day clock sleeps, so that a clock or zone set anew is seen within it.
    static constexpr std::chrono::milliseconds longestDayWait{std::chrono::hours(1)};

    explicit ViewClock(std::shared_ptr<Clock> source, QObject* parent = nullptr);
    ~ViewClock() override;

    // The clock the next singleton ticks on; nothing restores the system clock.
    static void setSource(std::shared_ptr<Clock> source);
    static std::shared_ptr<Clock> source();
    // The source's time now, for models that stamp rows with the time the views show.
    static QDateTime currentTime() { return source()->now(); }
    static ViewClock* create(QQmlEngine*, QJSEngine*);

    // While the clock rests, a binding made now still reads the time of now.
    QDateTime now() const { return m_ticking ? m_now : m_source->now(); }
    double nowMs() const { return static_cast<double>(now().toMSecsSinceEpoch()); }
    bool isTicking() const { return m_ticking; }
    // The local date now; it moves on at midnight while a shown window reads it.
    QDate today() const;

signals:
    void tick();
    void dayChanged();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleUpdate();
    void updateTicking(bool catchUp, bool watched);
    void advance();
    bool hasReaders() const;
    bool hasDayReaders() const;
    // Takes the local date of now, announcing a new one.
    void checkDay();
    void updateDayWatch(bool catchUp);
    void scheduleDayWatch();

    std::shared_ptr<Clock> m_source;
    // Runs until the first whole second, then hands over to the steady one-second timer.
    std::unique_ptr<RepeatingTimer> m_alignment;
    std::unique_ptr<RepeatingTimer> m_timer;
    std::unique_ptr<RepeatingTimer> m_dayTimer;
    QDateTime m_now;
    QDate m_today;
    bool m_ticking = false;
    bool m_updateScheduled = false;
    bool m_dayWatchScheduled = false;
};

} // namespace quorva
