#pragma once

#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/ImportServiceProtocol.h"

#include <QHash>
#include <QSet>

namespace quorva {

// What the importers share beyond the CSV reading: progress reports as the reader advances, and
// one copy of every repeated text. A million rows name the same few projects and clients; holding
// each as its own string took most of an import's memory.
class ImportRowReader {
public:
    ImportRowReader(QStringView text, const ImportServiceProtocol::ProgressHandler& progress);

    // Moves to the next record, reporting progress when another hundredth of the text is read.
    bool next();
    CSVRecordReader& reader() { return m_reader; }
    // The first copy of an equal text, so that equal cells share their characters.
    QString shared(const QString& text);
    // The first copy of an equal metadata map, so that equal maps share their nodes.
    QMap<QString, QString> shared(const QMap<QString, QString>& metadata);
    // The final report.
    void finish();

private:
    CSVRecordReader m_reader;
    const ImportServiceProtocol::ProgressHandler& m_progress;
    qsizetype m_nextReport = 0;
    QSet<QString> m_texts;
    QHash<QString, QMap<QString, QString>> m_metadata;
};

} // namespace quorva
