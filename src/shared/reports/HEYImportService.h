#pragma once

#include "shared/reports/ImportServiceProtocol.h"

#include <QTimeZone>

#include <optional>

namespace quorva {

// HEY's export: a header line, then start, end, an ignored cell, the category and optional notes,
// in fixed positions; times as "2025-03-07 09:30" local time.
class HEYImportService : public ImportServiceProtocol {
public:
    // Times are read in this zone; without one, in the machine's zone at each parse (it may
    // change while the app runs).
    explicit HEYImportService(std::optional<QTimeZone> timeZone = std::nullopt);

    ImportParseResult parse(const QString& text, const QList<Tag>& existingTags,
                            const ProgressHandler& progress = {}) const override;

private:
    std::optional<QTimeZone> m_timeZone;
};

} // namespace quorva
