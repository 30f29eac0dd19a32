#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// The main window's small decisions, offered to its views.
class MainText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MainText(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString timerText(double startMs, double nowMs);
    Q_INVOKABLE static int remainingSeconds(double deletedAtMs, double nowMs);
    Q_INVOKABLE static int errorToastBottomPadding(bool hasPendingDeletions);
    Q_INVOKABLE static double deletionCardOpacity(double dragOffset);
    Q_INVOKABLE static bool swipeConfirmsDeletion(double releaseTranslation);
    Q_INVOKABLE static double followedDragOffset(double currentOffset, double translation);
    // {minWidth, maxWidth} of the record editor sheet over a window this wide.
    Q_INVOKABLE static QVariantMap editorSheetWidthBounds(double windowWidth);
    Q_INVOKABLE static double fittedWidth(double idealWidth, double minWidth, double maxWidth);
    Q_INVOKABLE static double editorSheetHeight(double contentHeight, double windowHeight);
    // A negative proposed width means the sheet has no width of its own.
    Q_INVOKABLE static double formSheetWidth(double proposedWidth, double windowWidth);
};

} // namespace quorva
