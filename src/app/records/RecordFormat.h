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

// The small decisions behind a record's row and its editor sheet, which the main window and the
// history share, kept apart from the views so that they can be checked one by one.
namespace RecordFormat {

// "23:30 — 01:15", or "09:05 — now" while the record runs; clock times only, in `zone`.
QString timeRangeText(const TimeRecord& record, const QTimeZone& zone);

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

// Width bounds of the record editor sheet for a main window `windowWidth` wide (0 or less: unknown).
struct WidthBounds {
    double minWidth = 0;
    double maxWidth = 0;
    friend bool operator==(const WidthBounds&, const WidthBounds&) = default;
};
WidthBounds editorSheetWidthBounds(double windowWidth);
// The ideal width raised to the minimum, then lowered to the maximum (the maximum wins).
double fittedWidth(double idealWidth, const WidthBounds& bounds);
// The editor sheet follows its content but never outgrows the window; the rest scrolls.
double editorSheetHeight(double contentHeight, double windowHeight);

} // namespace RecordFormat

} // namespace quorva
