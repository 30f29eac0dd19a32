#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// Where the renderer gets the bytes of a record's image. The renderer calls it from several
// threads at once.
class ReportImageProviderProtocol {
public:
    virtual ~ReportImageProviderProtocol() = default;
    // Nothing when the image cannot be had; never throws.
    virtual std::optional<QByteArray> loadImageData(const QString& filename, const QUuid& recordId) = 0;
};

// Images are named per record: two records may each have an image called "photo.jpg".
struct ReportImageKey {
    QUuid recordId;
    QString filename;

    friend bool operator==(const ReportImageKey&, const ReportImageKey&) = default;
};

inline size_t qHash(const ReportImageKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.recordId, key.filename);
}

using ReportImageMap = QHash<ReportImageKey, QByteArray>;

} // namespace quorva
