/*
 * Gives QML plain static functions over the C++ rules in MainFormat, RecordFormat and
 * PendingDeletion. It keeps no state: arguments are converted to the types those rules take, and
 * results go back as numbers, strings or maps.
 */
#include "MainText.h"

#include <QDateTime>

#include "MainFormat.h"
#include "app/records/RecordFormat.h"
#include "app/state/PendingDeletion.h"

namespace quorva {

// Times arrive as JavaScript numbers, so a fraction of a millisecond is cut off. Both ends are set
// in UTC, which keeps the local time zone out of the elapsed time.
QString MainText::timerText(double startMs, double nowMs) {
    return MainFormat::elapsedTimerText(QDateTime::fromMSecsSinceEpoch(qint64(startMs), QTimeZone::utc()),
                                        QDateTime::fromMSecsSinceEpoch(qint64(nowMs), QTimeZone::utc()));
}

// The deletion is built only to ask it for the remaining seconds, so the countdown rule stays in
// PendingDeletion. Its record is a filler with a null identifier.
int MainText::remainingSeconds(double deletedAtMs, double nowMs) {
    const QDateTime deletedAt = QDateTime::fromMSecsSinceEpoch(qint64(deletedAtMs), QTimeZone::utc());
    const PendingDeletion deletion{QUuid(), TimeRecord(QUuid(), deletedAt, deletedAt, {}, {}, {}, {}),
                                   deletedAt};
    return int(deletion.remainingSeconds(QDateTime::fromMSecsSinceEpoch(qint64(nowMs), QTimeZone::utc())));
}

int MainText::errorToastBottomPadding(bool hasPendingDeletions) {
    return MainFormat::errorToastBottomPadding(hasPendingDeletions);
}

double MainText::deletionCardOpacity(double dragOffset) {
    return MainFormat::deletionCardOpacity(dragOffset);
}

bool MainText::swipeConfirmsDeletion(double releaseTranslation) {
    return MainFormat::swipeConfirmsDeletion(releaseTranslation);
}

double MainText::followedDragOffset(double currentOffset, double translation) {
    return MainFormat::followedDragOffset(currentOffset, translation);
}

QVariantMap MainText::editorSheetWidthBounds(double windowWidth) {
    const RecordFormat::WidthBounds bounds = RecordFormat::editorSheetWidthBounds(windowWidth);
    // The struct is unpacked into a map so that QML can read the bounds by name.
    return {{QStringLiteral("minWidth"), bounds.minWidth}, {QStringLiteral("maxWidth"), bounds.maxWidth}};
}

double MainText::fittedWidth(double idealWidth, double minWidth, double maxWidth) {
    return RecordFormat::fittedWidth(idealWidth, {minWidth, maxWidth});
}

double MainText::editorSheetHeight(double contentHeight, double windowHeight) {
    return RecordFormat::editorSheetHeight(contentHeight, windowHeight);
}

// Only a negative width turns into no value; 0 is passed on as a real width.
double MainText::formSheetWidth(double proposedWidth, double windowWidth) {
    return MainFormat::formSheetWidth(proposedWidth < 0 ? std::nullopt : std::optional<double>(proposedWidth),
                                      windowWidth);
}

} // namespace quorva
