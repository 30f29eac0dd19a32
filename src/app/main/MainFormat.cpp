/*
 * Pure functions of their arguments, so the same input gives the same text, padding or card state.
 */
#include "MainFormat.h"

#include <algorithm>

#include "shared/utilities/DurationFormatter.h"

namespace quorva::MainFormat {

QString elapsedTimerText(const QDateTime& start, const QDateTime& now) {
    const double seconds = start.msecsTo(now) / 1000.0;
    return DurationFormatter::timerFormat(std::max(0.0, seconds));
}

int errorToastBottomPadding(bool hasPendingDeletions) {
    return hasPendingDeletions ? 0 : 100;
}

NewTimerArguments newTimerArguments(const QString& tagInput, const QString& comment) {
    // A comment of spaces alone is not empty and is passed on, whereas such a tag input becomes an
    // empty name.
    return {tagInput.trimmed(), comment.isEmpty() ? std::nullopt : std::optional<QString>(comment)};
}

double deletionCardOpacity(double dragOffset) {
    if (dragOffset <= deletionSwipeThreshold)
        return 1;
    // At 75 the card has 1 - 25 / 50 = 0.5 opacity; beyond 100 the result would turn negative and
    // is held at 0.
    return std::max(0.0, 1 - (dragOffset - deletionSwipeThreshold) / deletionSwipeThreshold);
}

bool swipeConfirmsDeletion(double releaseTranslation) {
    // Exactly 50 does not confirm, just as the card is still fully opaque there.
    return releaseTranslation > deletionSwipeThreshold;
}

double followedDragOffset(double currentOffset, double translation) {
    return translation > 0 ? translation : currentOffset;
}

} // namespace quorva::MainFormat
