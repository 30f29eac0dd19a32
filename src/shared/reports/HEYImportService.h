#pragma once

#include "shared/reports/ImportServiceProtocol.h"

#include <QTimeZone>

namespace quorva {

// HEY's export: a header line, then start, end, an ignored cell, the category and optional notes,
// in fixed positions; times as "2025-03-07 09:30" local time.
class HEYImportService : public ImportServiceProtocol {
public:
    // Times are read in this zone (the machine's unless given).
    explicit HEYImportService(QTimeZone timeZone = QTimeZone::systemTimeZone());

    ImportParseResult parse(const QString& text, const QList<Tag>& existingTags,
                            const ProgressHandler& progress = {}) const override;

private:
    QTimeZone m_timeZone;
};

} // namespace quorva
