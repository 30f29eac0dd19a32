#pragma once

// A mouse moved as a hand moves it, for view tests: it comes to rest over a point before the
// button goes down, travels in small steps with a pause after each, and rests again before the
// button comes up. Drags made this way reach gesture handlers and scrolling lists as a user's do.
// Also a scoped time zone, for views whose days depend on where the user is.

#include <QCoreApplication>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quorva::test {

class UserPointer {
public:
    explicit UserPointer(QQuickWindow* window) : m_window(window) {}

    // How far one step goes, and how long the pointer stays after it.
    static constexpr double stepLength = 3;
    static constexpr int stepPauseMs = 8;
    static constexpr int restMs = 60;

    QPointF position() const { return m_position; }

    // A quick flick of the hand: one movement straight to the point.
    void jumpTo(QPointF target) {
        m_position = target;
        QTest::mouseMove(m_window, target.toPoint());
        QTest::qWait(stepPauseMs);
    }

    // Travels to a point of the window in steps, the button as it is.
    void moveTo(QPointF target) {
        if (!m_placed) {
            m_position = target;
            m_placed = true;
            QTest::mouseMove(m_window, target.toPoint());
            QTest::qWait(restMs);
            return;
        }
        const QPointF delta = target - m_position;
        const int steps = std::max(1, int(std::ceil(std::hypot(delta.x(), delta.y()) / stepLength)));
        const QPointF from = m_position;
        for (int i = 1; i <= steps; ++i) {
            m_position = from + delta * (double(i) / steps);
            QTest::mouseMove(m_window, m_position.toPoint());
            QTest::qWait(stepPauseMs);
        }
    }
    // An item that is missing (a fault removed it, or it was never made) fails the test rather than
    // crashing its program.
    void moveTo(QQuickItem* item, QPointF local) {
        if (!item) {
            ADD_FAILURE() << "no item to move to";
            return;
        }
        moveTo(item->mapToScene(local));
    }
    void moveToCentre(QQuickItem* item) {
        if (!item) {
            ADD_FAILURE() << "no item to move to";
            return;
        }
        moveTo(item, {item->width() / 2, item->height() / 2});
    }

    void press(Qt::MouseButton button = Qt::LeftButton) {
        QTest::qWait(restMs);
        QTest::mousePress(m_window, button, Qt::NoModifier, m_position.toPoint());
        QTest::qWait(stepPauseMs);
    }
    void release(Qt::MouseButton button = Qt::LeftButton) {
        QTest::qWait(restMs);
        QTest::mouseRelease(m_window, button, Qt::NoModifier, m_position.toPoint());
        QTest::qWait(stepPauseMs);
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        if (!item) {
            ADD_FAILURE() << "no item to click";
            return;
        }
        moveToCentre(item);
        press(button);
        release(button);
    }
    void clickAt(QPointF scenePoint, Qt::MouseButton button = Qt::LeftButton) {
        moveTo(scenePoint);
        press(button);
        release(button);
    }
    // Presses at the first point, passes through the others and lets go at the last.
    void drag(std::initializer_list<QPointF> scenePoints) {
        bool first = true;
        for (const QPointF& point : scenePoints) {
            moveTo(point);
            if (first)
                press();
            first = false;
        }
        release();
    }
    // Turns the wheel over a point by whole notches (positive scrolls the content up, towards
    // the end of a list).
    void wheel(QPointF scenePoint, int notches) {
        moveTo(scenePoint);
        for (int i = 0; i < std::abs(notches); ++i) {
            const QPoint angle(0, notches > 0 ? -120 : 120);
            QWheelEvent event(scenePoint, m_window->mapToGlobal(scenePoint.toPoint()), QPoint(), angle,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Stamped as the window system stamps it: a list measures the wheel's speed between
            // notches, and takes no notch as coming at the same moment as the last.
            event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(m_window, &event);
            QTest::qWait(stepPauseMs);
        }
    }

private:
    QQuickWindow* m_window;
    QPointF m_position;
    bool m_placed = false;
};

// Moves the process into a time zone (an IANA name) for the life of the object; the views read
// the zone when they are made, so make them after this.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old)
            qputenv("TZ", m_old->c_str());
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace quorva::test
