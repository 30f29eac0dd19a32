/*
 * Indexes a report's records by id and fetches image bytes through the injected source, turning
 * whatever the source throws into a log entry and an empty result. The index is filled in the
 * constructor and read without a lock afterwards; m_sourceMutex guards the source calls.
 */
#include "shared/reports/ReportImageProvider.h"

#include "shared/utilities/Logger.h"
#include "shared/utilities/UuidText.h"

#include <exception>

namespace quorva {

ReportImageProvider::ReportImageProvider(ImageSource source, const QList<TimeRecord>& records)
    : m_source(std::move(source)) {
    for (const TimeRecord& record : records) {
        if (!m_recordsById.contains(record.id()))
            m_recordsById.insert(record.id(), record);
    }
}

std::optional<QByteArray> ReportImageProvider::loadImageData(const QString& filename, const QUuid& recordId) {
    const auto it = m_recordsById.constFind(recordId);
    if (it == m_recordsById.constEnd() || !m_source)
        return std::nullopt;
    QString reason;
    try {
        // The lock ends with the try block, so it is released before a failure is logged.
        std::lock_guard lock(m_sourceMutex);
        return m_source(filename, it.value());
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = QStringLiteral("unknown error");
    }
    qCCritical(AppLogger::storage(), "ReportImageProvider: Failed to load %s for record %s: %s",
               qUtf8Printable(filename), qUtf8Printable(UuidText::format(recordId)), qUtf8Printable(reason));
    return std::nullopt;
}

} // namespace quorva
