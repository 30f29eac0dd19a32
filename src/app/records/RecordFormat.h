#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <limits>
#include <optional>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// The small decisions behind the main window's rows, toasts and sheets, kept apart from the views
// so that they can be checked one by one.
namespace MainFormat {

// "23:30 — 01:15", or "09:05 — now" while the record runs; clock times only, in `zone`.
QString timeRangeText(const TimeRecord& record, const QTimeZone& zone);

// A running timer's clock text ("00:01:00"). A start that lies ahead of `now` (another machine's
// clock, an edited start) reads as zero rather than as negative parts.
QString elapsedTimerText(const QDateTime& start, const QDateTime& now);

// The thumbnails a record row shows: at most five, and "+N" for the ones beyond.
struct ThumbnailSlots {
    int shown = 0;
    QString overflowText;
    friend bool operator==(const ThumbnailSlots&, const ThumbnailSlots&) = default;
};
inline constexpr int maxThumbnails = 5;
ThumbnailSlots thumbnailSlots(qsizetype imageCount);

// Whether a record gets its second line: any image, or a comment of at least one character
// (blanks count).
bool hasSecondRow(const TimeRecord& record);

// The tag a row shows; none for an untagged record and for a tag no longer loaded.
std::optional<Tag> displayedTag(const TimeRecord& record, const QHash<QUuid, Tag>& tagsByID);

// Space under the error toasts: clear of the floating button, or none when deletion cards sit there.
int errorToastBottomPadding(bool hasPendingDeletions);

// Width bounds of the record editor sheet for a main window `windowWidth` wide (0 or less: unknown).
struct WidthBounds {
    double minWidth = 0;
    double maxWidth = 0;
    friend bool operator==(const WidthBounds&, const WidthBounds&) = default;
};
WidthBounds editorSheetWidthBounds(double windowWidth);
// The ideal width raised to the minimum, then lowered to the maximum (the maximum wins).
double fittedWidth(double idealWidth, const WidthBounds& bounds);
// Other sheets: their own width, never wider than the window; unbounded when the window is unknown.
double formSheetWidth(std::optional<double> proposedWidth, double windowWidth);
// The editor sheet follows its content but never outgrows the window; the rest scrolls.
double editorSheetHeight(double contentHeight, double windowHeight);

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
