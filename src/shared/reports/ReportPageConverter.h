#pragma once

#include <QByteArray>
#include <QString>

namespace quorva {

// Turns the SVG text of a report page into a file. One converter is used by one thread at a time.
class ReportPageConverter {
public:
    virtual ~ReportPageConverter() = default;
    // A one-page PDF of the page's size, text kept as text. Throws on failure.
    virtual QByteArray toPDF(const QString& svg) = 0;
    // A PNG of the page at twice its size. Throws on failure.
    virtual QByteArray toPNG(const QString& svg) = 0;
};

} // namespace quorva
