#include "ViewClock.h"

#include "shared/tracking/SystemClock.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QTimer>
#include <QWindow>

namespace quorva {

namespace {

std::shared_ptr<Clock>& injected() {
    static std::shared_ptr<Clock> clock;
    return clock;
}

bool anyWindowExposed() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* window) { return window->isExposed(); });
}

QDate localDate(const QDateTime& time) {
    return time.toLocalTime().date();
}

} // namespace

ViewClock::ViewClock(std::shared_ptr<Clock> source, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_now(m_source->now()), m_today(localDate(m_now)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ViewClock::~ViewClock() = default;

void ViewClock::setSource(std::shared_ptr<Clock> source) {
    injected() = std::move(source);
}

std::shared_ptr<Clock> ViewClock::source() {
    if (!injected())
        injected() = std::make_shared<SystemClock>();
    return injected();
}

ViewClock* ViewClock::create(QQmlEngine*, QJSEngine*) {
    return new ViewClock(source());
}

// A binding that starts to read the clock starts it at once; one that lets go may be only
// re-evaluating, so the clock looks again once things settle.
void ViewClock::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&ViewClock::tick) && !m_ticking)
        updateTicking(false, true);
    else if (signal == QMetaMethod::fromSignal(&ViewClock::dayChanged) && !m_dayTimer)
        updateDayWatch(false);
}

void ViewClock::disconnectNotify(const QMetaMethod& signal) {
    // An invalid method stands for a disconnection of everything.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&ViewClock::tick) ||
        signal == QMetaMethod::fromSignal(&ViewClock::dayChanged))
        scheduleUpdate();
}

bool ViewClock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
        if (!watched->isWindowType())
            break;
        // A window coming on screen shows the time of now at once; one going away is looked at
        // once the window system has settled.
        if (!m_ticking)
            updateTicking(true, hasReaders());
        if (!m_dayTimer)
            updateDayWatch(true);
        scheduleUpdate();
        break;
    default:
        break;
    }
    return false;
}

void ViewClock::scheduleUpdate() {
    if (std::exchange(m_updateScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        updateTicking(true, hasReaders());
        updateDayWatch(true);
    });
}

void ViewClock::updateTicking(bool catchUp, bool watched) {
    const bool wanted = watched && anyWindowExposed();
    if (wanted == m_ticking)
        return;
    m_timer.reset();
    m_alignment.reset();
    if (!wanted) {
        m_ticking = false;
        return;
    }
    // Bindings made while the clock rested read the time of their making; what was on screen
    // before it rested catches up at once (never from inside a binding that is connecting).
    m_now = m_source->now();
    m_ticking = true;
    if (catchUp)
        emit tick();
    const qint64 intoSecond = m_now.toMSecsSinceEpoch() % tickInterval.count();
    const std::chrono::milliseconds untilSecond(tickInterval.count() - intoSecond);
    m_alignment = m_source->startRepeating(untilSecond, [this] {
        if (m_timer)
            return;
        advance();
        m_timer = m_source->startRepeating(tickInterval, [this] {
            // Released here, outside its own tick.
            m_alignment.reset();
            advance();
        });
    });
}

void ViewClock::advance() {
    // A binding let go of when its item went away leaves no other sign: the clock rests from the
    // first tick that nothing would read. Counting the readers walks every binding that reads the
    // clock, so a tick asks only whether any is connected at all; the exact count is taken as
    // bindings let go (disconnectNotify).
    if (!isSignalConnected(QMetaMethod::fromSignal(&ViewClock::tick))) {
        scheduleUpdate();
        return;
    }
    m_now = m_source->now();
    emit tick();
}

QDate ViewClock::today() const {
    return m_dayTimer ? m_today : localDate(m_source->now());
}

void ViewClock::updateDayWatch(bool catchUp) {
    const bool wanted = hasDayReaders() && anyWindowExposed();
    if (!wanted) {
        m_dayTimer.reset();
        return;
    }
    if (m_dayTimer)
        return;
    const QDateTime now = m_source->now();
    m_today = localDate(now);
    const qint64 untilMidnight = now.msecsTo(m_today.addDays(1).startOfDay());
    const std::chrono::milliseconds wait(std::clamp<qint64>(untilMidnight, 1, longestDayWait.count()));
    m_dayTimer = m_source->startRepeating(wait, [this] {
        checkDay();
        // Set again for the next midnight, outside its own tick.
        scheduleDayWatch();
    });
    if (catchUp)
        emit dayChanged();
}

void ViewClock::scheduleDayWatch() {
    if (std::exchange(m_dayWatchScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_dayWatchScheduled = false;
        m_dayTimer.reset();
        updateDayWatch(false);
    });
}

void ViewClock::checkDay() {
    const QDate day = localDate(m_source->now());
    if (day == m_today)
        return;
    m_today = day;
    emit dayChanged();
}

bool ViewClock::hasDayReaders() const {
    return receivers(SIGNAL(dayChanged())) > 0;
}

bool ViewClock::hasReaders() const {
    // Counts the bindings that read `now` too, as they come and go.
    return receivers(SIGNAL(tick())) > 0;
}

} // namespace quorva
