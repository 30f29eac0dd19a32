/*
 * Holds the rules for showing a record and sizing its editor as free functions without state, each
 * result depending only on the arguments.
 */
#include "RecordFormat.h"

#include <algorithm>

#include "shared/utilities/DateFormatters.h"

namespace quorva::RecordFormat {

namespace {
constexpr double editorMinWidth = 640;
constexpr double editorMaxWidth = 800;
constexpr double unbounded = std::numeric_limits<double>::infinity();

// An unknown width becomes infinity, which loses every std::min below, so the fixed limits of 640
// and 800 apply.
double knownWidthOrUnbounded(double windowWidth) {
    return windowWidth > 0 ? windowWidth : unbounded;
}
} // namespace

QString timeRangeText(const TimeRecord& record, const QTimeZone& zone) {
    const FixedDateFormat clock = DateFormatters::time24h().withTimeZone(zone);
    const QString start = clock.format(record.startTime());
    // A record without an end time is still running.
    if (!record.endTime())
        return start + QStringLiteral(" — now");
    return start + QStringLiteral(" — ") + clock.format(*record.endTime());
}

// Seven images give 5 shown and "+2"; exactly five give no overflow text, and a negative count
// shows none.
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

// A window 700 wide gives 640 to 700; one 500 wide gives 500 for both, so the minimum never
// exceeds the window.
WidthBounds editorSheetWidthBounds(double windowWidth) {
    const double width = knownWidthOrUnbounded(windowWidth);
    return {std::min(width, editorMinWidth), std::min(width, editorMaxWidth)};
}

// Unlike std::clamp, this order also gives a defined result when the minimum is above the maximum.
double fittedWidth(double idealWidth, const WidthBounds& bounds) {
    return std::min(std::max(idealWidth, bounds.minWidth), bounds.maxWidth);
}

double editorSheetHeight(double contentHeight, double windowHeight) {
    // A height of 0 or less counts as unknown, so the content is not cut down to nothing.
    if (windowHeight <= 0)
        return contentHeight;
    return std::min(contentHeight, windowHeight);
}

} // namespace quorva::RecordFormat
