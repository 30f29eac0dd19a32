/*
 * Turns two epoch millisecond stamps from QML into UTC date-times and leaves the clock text to
 * MainFormat.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "MainFormat.h"

namespace quorva {

// A running timer's clock text, offered to MiniTimerRow.
class ElapsedTimerText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ElapsedTimerText(QObject* parent = nullptr) : QObject(parent) {}

    // Nothing is read from a clock here; a binding must pass a changing `nowMs` for the text to
    // advance.
    Q_INVOKABLE static QString text(double startMs, double nowMs) {
        return MainFormat::elapsedTimerText(QDateTime::fromMSecsSinceEpoch(qint64(startMs), QTimeZone::utc()),
                                            QDateTime::fromMSecsSinceEpoch(qint64(nowMs), QTimeZone::utc()));
    }
};

} // namespace quorva
