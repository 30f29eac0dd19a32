#include "shared/reports/ImportRowReader.h"

#include <algorithm>

namespace quorva {

ImportRowReader::ImportRowReader(QStringView text, const ImportServiceProtocol::ProgressHandler& progress)
    : m_reader(text), m_progress(progress) {
    if (m_progress)
        m_progress(0, m_reader.size());
    m_nextReport = std::max<qsizetype>(m_reader.size() / 100, 1);
}

bool ImportRowReader::next() {
    if (m_progress && m_reader.position() >= m_nextReport) {
        m_progress(m_reader.position(), m_reader.size());
        m_nextReport = m_reader.position() + std::max<qsizetype>(m_reader.size() / 100, 1);
    }
    return m_reader.next();
}

QString ImportRowReader::shared(const QString& text) {
    if (const auto it = m_texts.constFind(text); it != m_texts.cend())
        return *it;
    m_texts.insert(text);
    return text;
}

QMap<QString, QString> ImportRowReader::shared(const QMap<QString, QString>& metadata) {
    QString key;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        key += it.key() + QChar(0x1F) + it.value() + QChar(0x1E);
    if (const auto it = m_metadata.constFind(key); it != m_metadata.cend())
        return *it;
    m_metadata.insert(key, metadata);
    return metadata;
}

void ImportRowReader::finish() {
    if (m_progress)
        m_progress(m_reader.size(), m_reader.size());
}

} // namespace quorva
