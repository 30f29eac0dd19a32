/*
 * Names an export file after its format and the days it covers, with both days written by one
 * formatter so that they are taken in the same zone.
 */
#include "shared/reports/ExportFileName.h"

#include "shared/reports/IcuDateFormat.h"

namespace quorva {

QString ExportFileName::make(ExportFormat format, const QDateTime& firstDay, const QDateTime& lastDay,
                             const QTimeZone& timeZone) {
    const IcuDateFormat day = IcuDateFormat::machine(QStringLiteral("yyyy-MM-dd"), timeZone);
    return QStringLiteral("Quorva_") + day.format(firstDay) + QLatin1Char('_') + day.format(lastDay) +
           QLatin1Char('.') + ExportFormats::fileExtension(format);
}

} // namespace quorva
