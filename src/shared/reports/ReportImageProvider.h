#pragma once

#include "shared/models/TimeRecord.h"
#include "shared/reports/ReportImageProviderProtocol.h"

#include <QHash>
#include <QList>

#include <functional>
#include <mutex>

namespace quorva {

// Reads the image files of one report's records. The source takes a file name and the whole record
// (image folders follow the record's start time) and throws when the file cannot be read, as the
// storage facade's loadImage does:
//
//     ReportImageProvider provider(
//         [&storage](const QString& name, const TimeRecord& record) { return storage.loadImage(name, record);
//         }, records);
class ReportImageProvider : public ReportImageProviderProtocol {
public:
    using ImageSource = std::function<QByteArray(const QString& filename, const TimeRecord& record)>;

    // When records share an id, the first one counts.
    ReportImageProvider(ImageSource source, const QList<TimeRecord>& records);

    // Nothing for a record that is not in the report (storage is not asked) or an image the source
    // cannot read (logged under "storage").
    std::optional<QByteArray> loadImageData(const QString& filename, const QUuid& recordId) override;

private:
    ImageSource m_source;
    QHash<QUuid, TimeRecord> m_recordsById;
    // The renderer asks from several threads; storage services are not built for concurrent calls.
    std::mutex m_sourceMutex;
};

} // namespace quorva
