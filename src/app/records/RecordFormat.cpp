#include "RecordFormat.h"

#include <algorithm>

#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/DurationFormatter.h"

namespace quorva::MainFormat {

namespace {
constexpr double editorMinWidth = 640;
constexpr double editorMaxWidth = 800;
constexpr double unbounded = std::numeric_limits<double>::infinity();

double knownWidthOrUnbounded(double windowWidth) {
    return windowWidth > 0 ? windowWidth : unbounded;
}
} // namespace

QString timeRangeText(const TimeRecord& record, const QTimeZone& zone) {
    const FixedDateFormat clock = DateFormatters::time24h().withTimeZone(zone);
    const QString start = clock.format(record.startTime());
    if (!record.endTime())
        return start + QStringLiteral(" — now");
    return start + QStringLiteral(" — ") + clock.format(*record.endTime());
}

QString elapsedTimerText(const QDateTime& start, const QDateTime& now) {
    const double seconds = start.msecsTo(now) / 1000.0;
    return DurationFormatter::timerFormat(std::max(0.0, seconds));
}

ThumbnailSlots thumbnailSlots(qsizetype imageCount) {
    ThumbnailSlots thumbnails;
    thumbnails.shown = int(std::clamp<qsizetype>(imageCount, 0, maxThumbnails));
    if (imageCount > maxThumbnails)
        thumbnails.overflowText = QStringLiteral("+%1").arg(imageCount - maxThumbnails);
    return thumbnails;
}

bool hasSecondRow(const TimeRecord& record) {
    return !record.images().isEmpty() || (record.comment() && !record.comment()->isEmpty());
}

std::optional<Tag> displayedTag(const TimeRecord& record, const QHash<QUuid, Tag>& tagsByID) {
    if (!record.tagId())
        return std::nullopt;
    const auto found = tagsByID.constFind(*record.tagId());
    if (found == tagsByID.constEnd())
        return std::nullopt;
    return *found;
}

int errorToastBottomPadding(bool hasPendingDeletions) {
    return hasPendingDeletions ? 0 : 100;
}

WidthBounds editorSheetWidthBounds(double windowWidth) {
    const double width = knownWidthOrUnbounded(windowWidth);
    return {std::min(width, editorMinWidth), std::min(width, editorMaxWidth)};
}

double fittedWidth(double idealWidth, const WidthBounds& bounds) {
    return std::min(std::max(idealWidth, bounds.minWidth), bounds.maxWidth);
}

double formSheetWidth(std::optional<double> proposedWidth, double windowWidth) {
    const double limit = knownWidthOrUnbounded(windowWidth);
    return std::min(proposedWidth.value_or(limit), limit);
}

double editorSheetHeight(double contentHeight, double windowHeight) {
    if (windowHeight <= 0)
        return contentHeight;
    return std::min(contentHeight, windowHeight);
}

NewTimerArguments newTimerArguments(const QString& tagInput, const QString& comment) {
    return {tagInput.trimmed(), comment.isEmpty() ? std::nullopt : std::optional<QString>(comment)};
}

double deletionCardOpacity(double dragOffset) {
    if (dragOffset <= deletionSwipeThreshold)
        return 1;
    return std::max(0.0, 1 - (dragOffset - deletionSwipeThreshold) / deletionSwipeThreshold);
}

bool swipeConfirmsDeletion(double releaseTranslation) {
    return releaseTranslation > deletionSwipeThreshold;
}

double followedDragOffset(double currentOffset, double translation) {
    return translation > 0 ? translation : currentOffset;
}

} // namespace quorva::MainFormat
