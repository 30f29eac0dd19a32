#pragma once

#include "shared/reports/ExportFormat.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace quorva {

class ExportFileName {
public:
    // "Quorva_2025-03-01_2025-03-31.csv": the range's first and last day in the user's time zone,
    // always Gregorian with ASCII digits, so the name sorts and reads the same everywhere.
    static QString make(ExportFormat format, const QDateTime& firstDay, const QDateTime& lastDay,
                        const QTimeZone& timeZone = QTimeZone::systemTimeZone());
};

} // namespace quorva
