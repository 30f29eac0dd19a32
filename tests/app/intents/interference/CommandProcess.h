#pragma once

// A `quorva` subcommand run as the user runs it, a process of its own: through the running
// application when it finds one on its socket, on the data folder directly when it finds none.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorva::test {

struct CommandResult {
    // Nothing when it did not end in time (it is killed then).
    std::optional<int> status;
    QString output;
    QString error;

    bool succeeded() const { return status == 0 && !keptForLater(); }
    // What a command says of a change the data folder had no room for: kept (in the application it
    // went through, or in its own folder of kept changes), and saved once there is room.
    bool keptForLater() const {
        return error.contains(QStringLiteral("Not saved yet")) || error.contains(QStringLiteral("kept in"));
    }
    QString said() const { return (output + error).trimmed(); }
};

class CommandProcess {
public:
    // Started at once; `environment` is the user's (their settings, data home and runtime folder).
    CommandProcess(const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QUORVA_EXECUTABLE), arguments);
    }
    ~CommandProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    CommandProcess(const CommandProcess&) = delete;
    CommandProcess& operator=(const CommandProcess&) = delete;

    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }

    CommandResult finish(int limitMs = 60000) {
        CommandResult result;
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(limitMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        } else if (m_process.exitStatus() == QProcess::NormalExit) {
            result.status = m_process.exitCode();
        }
        result.output = QString::fromLocal8Bit(m_process.readAllStandardOutput());
        result.error = QString::fromLocal8Bit(m_process.readAllStandardError());
        return result;
    }

private:
    QProcess m_process;
};

} // namespace quorva::test
