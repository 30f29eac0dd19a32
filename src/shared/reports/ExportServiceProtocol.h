#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ExportOptions.h"

#include <QByteArray>
#include <QList>

namespace quorva {

class ExportServiceProtocol {
public:
    virtual ~ExportServiceProtocol() = default;
    // The bytes of one CSV file; never fails.
    virtual QByteArray exportToCSV(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                   const ExportOptions& options) const = 0;
};

} // namespace quorva
