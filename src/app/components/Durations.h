#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// DurationFormatter for QML, as the `Durations` singleton:
//   Durations.timer(record.start, Clock.now)   "01:02:03", redrawn by the clock's tick
//   Durations.timerSeconds(3723)              "01:02:03"
//   Durations.compact(3720)                   "1h 02m"
class Durations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString timer(const QDateTime& start, const QDateTime& now);
    Q_INVOKABLE static QString timerSeconds(double seconds);
    Q_INVOKABLE static QString compact(double seconds);
};

} // namespace quorva
