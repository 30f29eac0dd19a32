#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quorva {

// The outcome of one command started from QML: finished once, with the error text or an empty text
// on success. The object belongs to whoever started the command (QML's garbage collector).
class CommandResult : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool done READ isDone NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)

public:
    explicit CommandResult(QObject* parent = nullptr);

    bool isDone() const { return m_done; }
    QString error() const { return m_error.value_or(QString()); }
    const std::optional<QString>& errorText() const { return m_error; }

    void complete(const std::optional<QString>& error);

signals:
    void finished(const QString& error);

private:
    bool m_done = false;
    std::optional<QString> m_error;
};

} // namespace quorva
