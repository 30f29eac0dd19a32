/*
 * Hands QML the toast padding MainFormat chooses; it keeps no state, so the caller's binding must
 * pass the current flag for the toasts to move.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "MainFormat.h"

namespace quorva {

// Where ContentView puts the error toasts.
class ErrorToastPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ErrorToastPlacement(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static int bottomPadding(bool hasPendingDeletions) {
        return MainFormat::errorToastBottomPadding(hasPendingDeletions);
    }
};

} // namespace quorva
