/*
 * Latches the first outcome and stores it before the signal, so connected slots already read the
 * final values.
 */
#include "app/state/CommandResult.h"

namespace quorva {

CommandResult::CommandResult(QObject* parent) : QObject(parent) {}

void CommandResult::complete(const std::optional<QString>& error) {
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    emit finished(error.value_or(QString()));
}

} // namespace quorva
