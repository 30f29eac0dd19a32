#pragma once

// Collects every message logged while it lives, so that a test can check what a part of the
// application said; the handler that was installed before is put back afterwards.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace quorva::test {

class LogCapture {
public:
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (s_lines)
                s_lines->append(message);
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    bool contains(const QString& text) const {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const QString& line) { return line.contains(text); });
    }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace quorva::test
