#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "MainFormat.h"

namespace quorva {

// The new-timer sheet's width over its window.
class NewTimerSheetSize : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NewTimerSheetSize(QObject* parent = nullptr) : QObject(parent) {}

    // A negative proposed width means the sheet has no width of its own.
    Q_INVOKABLE static double width(double proposedWidth, double windowWidth) {
        return MainFormat::formSheetWidth(
            proposedWidth < 0 ? std::nullopt : std::optional<double>(proposedWidth), windowWidth);
    }
};

} // namespace quorva
