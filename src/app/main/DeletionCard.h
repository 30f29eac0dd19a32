#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "MainFormat.h"

namespace quorva {

// A deletion card's countdown and swipe, offered to DeletionToastView.
class DeletionCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DeletionCard(QObject* parent = nullptr) : QObject(parent) {}

    // The seconds left to undo a deletion made at `deletedAtMs`.
    Q_INVOKABLE static int remainingSeconds(double deletedAtMs, double nowMs);
    Q_INVOKABLE static double cardOpacity(double dragOffset) {
        return MainFormat::deletionCardOpacity(dragOffset);
    }
    Q_INVOKABLE static bool swipeConfirmsDeletion(double releaseTranslation) {
        return MainFormat::swipeConfirmsDeletion(releaseTranslation);
    }
    Q_INVOKABLE static double followedDragOffset(double currentOffset, double translation) {
        return MainFormat::followedDragOffset(currentOffset, translation);
    }
};

} // namespace quorva
