#pragma once

// The real program as a process of its own on a data folder (--test-storage), headless, with a home
// of its own: it is ended as a user or the system ends it, by a signal.

#include "app/intents/IntentClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <optional>

namespace quorva::test {

class ChildApplication {
public:
    // `home` holds its settings, its runtime folder (with the socket) and its data home (where it
    // keeps what the data folder refused at its end). `delayControl` is the file through which the
    // test slows its disk down.
    ChildApplication(QString folder, const QString& home, QString delayControl)
        : m_folder(std::move(folder)), m_home(home), m_delayControl(std::move(delayControl)) {
        for (const char* sub : {".config", ".local/share", ".cache", "runtime", "tmp"})
            QDir().mkpath(m_home.filePath(QLatin1String(sub)));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~ChildApplication() { kill(); }
    ChildApplication(const ChildApplication&) = delete;
    ChildApplication& operator=(const ChildApplication&) = delete;

    QString socketName() const { return m_home.filePath(QStringLiteral("runtime/quorva-intents")); }
    // The path it is shown the data folder by at its next start (through a link, or not).
    void setFolder(const QString& folder) { m_folder = folder; }
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }

    // Started, and its answer to `probe` on its socket received.
    bool start(const launcher::CommandRequest& probe) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.remove(QStringLiteral("QUORVA_APP_SCREENSHOT_DIR"));
        env.insert(QStringLiteral("QUORVA_TEST_FILE_DELAY_CONTROL"), m_delayControl);
        if (qEnvironmentVariableIsSet("QUORVA_INTERFERENCE_TRACE"))
            env.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("dev.quorva.app.storage*.info=true"));
        m_process.emplace();
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral(QUORVA_APP), {QStringLiteral("--test-storage=") + m_folder});
        if (!m_process->waitForStarted(10000))
            return false;
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (m_process->state() != QProcess::Running)
                return false;
            if (QFile::exists(socketName()) &&
                IntentClient::send(probe, socketName(), 5000).kind == IntentClient::Outcome::Kind::answered)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    IntentClient::Outcome send(const launcher::CommandRequest& request) const {
        return IntentClient::send(request, socketName(), 20000);
    }

    // Ended by the signal; its exit status, or nothing when it did not end within 20 s (it is then
    // killed).
    std::optional<int> endBy(int signal) {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return std::nullopt;
        ::kill(pid_t(m_process->processId()), signal);
        if (!m_process->waitForFinished(20000)) {
            kill();
            return std::nullopt;
        }
        m_output += QString::fromLocal8Bit(m_process->readAll());
        const int status =
            m_process->exitStatus() == QProcess::CrashExit ? 128 + signal : m_process->exitCode();
        m_process.reset();
        return status;
    }

    void kill() {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(10000);
        m_output += QString::fromLocal8Bit(m_process->readAll());
        m_process.reset();
    }

    // What it wrote on stdout and stderr in all its runs.
    QString output() {
        if (m_process)
            m_output += QString::fromLocal8Bit(m_process->readAll());
        return m_output;
    }

private:
    QString m_folder;
    QDir m_home;
    QString m_delayControl;
    std::optional<QProcess> m_process;
    QString m_output;
};

} // namespace quorva::test
