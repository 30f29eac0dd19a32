#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ReportImageProviderProtocol.h"
#include "shared/reports/ReportOptions.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <memory>

namespace quorva {

// Makes report files. Every operation returns at once; the future finishes with the file's bytes or
// with the error to show (a ReportError, or a converter's own error). The records are all
// candidates: the options choose among them. Without an image provider no images are embedded.
class ReportServiceProtocol {
public:
    using ImageProvider = std::shared_ptr<ReportImageProviderProtocol>;

    virtual ~ReportServiceProtocol() = default;

    virtual QFuture<QByteArray> generatePDF(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                            const ReportOptions& options, ImageProvider imageProvider) = 0;
    virtual QFuture<QByteArray> generateSVG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                            const ReportOptions& options, ImageProvider imageProvider) = 0;
    virtual QFuture<QByteArray> generatePNG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                            const ReportOptions& options, ImageProvider imageProvider) = 0;

    QFuture<QByteArray> generatePDF(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options) {
        return generatePDF(records, tags, options, nullptr);
    }
    QFuture<QByteArray> generateSVG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options) {
        return generateSVG(records, tags, options, nullptr);
    }
    QFuture<QByteArray> generatePNG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                    const ReportOptions& options) {
        return generatePNG(records, tags, options, nullptr);
    }
};

} // namespace quorva
