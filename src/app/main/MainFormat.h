#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorva {

// The small decisions behind the main window's timers, toasts and new-timer sheet, kept apart from
// the views so that they can be checked one by one.
namespace MainFormat {

// A running timer's clock text ("00:01:00"). A start that lies ahead of `now` (another machine's
// clock, an edited start) reads as zero rather than as negative parts.
QString elapsedTimerText(const QDateTime& start, const QDateTime& now);

// Space under the error toasts: clear of the floating button, or none when deletion cards sit there.
int errorToastBottomPadding(bool hasPendingDeletions);

// What the new-timer sheet hands to the app state: the tag name without surrounding white space
// (none when nothing is left) and the comment as typed (none when empty).
struct NewTimerArguments {
    QString tagName;
    std::optional<QString> comment;
    friend bool operator==(const NewTimerArguments&, const NewTimerArguments&) = default;
};
NewTimerArguments newTimerArguments(const QString& tagInput, const QString& comment);

// A deletion card pulled down by `dragOffset` fades from 50 pt on and is gone at 100 pt.
double deletionCardOpacity(double dragOffset);
// Released this far down, the card confirms the deletion; otherwise it springs back.
inline constexpr double deletionSwipeThreshold = 50;
inline constexpr double deletionSwipeSlide = 100;
bool swipeConfirmsDeletion(double releaseTranslation);
// The card follows downward movement only.
double followedDragOffset(double currentOffset, double translation);

} // namespace MainFormat

} // namespace quorva
