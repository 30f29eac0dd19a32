// The `quorva` launcher as a process: it sends a subcommand to whoever listens on the user's socket
// and prints the answer itself, whatever the answer is, without handing anything to a Qt program.

#include "launcher/CommandRequest.h"
#include "launcher/IntentSocket.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorva {
namespace {

// Listens at the path, takes each connection's request line and answers it with `reply` (sent as
// it is; empty closes the connection without a word). A listener that refuses answers without
// reading the request, and closes the connection.
class Listener {
public:
    enum class Mode { reads, refuses };

    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns; its connection waits in the backlog until serve() accepts it.
    Listener(const std::string& path, std::string reply, Mode mode = Mode::reads)
        : m_reply(std::move(reply)), m_mode(mode) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~Listener() {
        // The thread has to end before the descriptor is closed, since serve() polls and accepts
        // on it until it sees the flag.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int connections() const { return m_connections; }
    std::string request() const { return m_request; }

private:
    void serve() {
        while (!m_stop) {
            pollfd entry{m_fd, POLLIN, 0};
            // The timeout of 20 ms lets the loop look at m_stop again when nobody connects;
            // without it the destructor's join would wait for a client.
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            std::string received;
            char buffer[512];
            // A stream socket may deliver the line in several pieces, so reading goes on until a
            // line feed has come, or the client closes or fails. In refuses mode the loop is never
            // entered and the stored request is empty.
            while (m_mode == Mode::reads && received.find('\n') == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, size_t(n));
            }
            m_request = received;
            // If the client has already gone, MSG_NOSIGNAL makes this send fail instead of raising
            // SIGPIPE, which would end the whole test program.
            if (!m_reply.empty())
                ::send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int m_fd = -1;
    std::string m_reply;
    Mode m_mode;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connections = 0;
    std::string m_request;
};

struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Gives each test a runtime directory of its own and points the launcher at it through
// XDG_RUNTIME_DIR, so the launcher meets the test's listener and not an application that the user
// has running.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    }

    ProcessRun quorva(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVA_LAUNCHER), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        // A launcher that crashed is reported as -1, which differs from the exit codes 0, 1 and 2
        // that the tests expect.
        return ProcessRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                          process.readAllStandardOutput().toStdString(),
                          process.readAllStandardError().toStdString()};
    }
    std::string socketPath() const {
        return QFile::encodeName(runtime.filePath(QStringLiteral("quorva-intents"))).toStdString();
    }

    QTemporaryDir runtime;
};

TEST_F(Launcher, PrintsWhatTheApplicationAnswersAndStartsNoOtherProgram) {
    // Expected whenever no whole, readable answer came: for a line that is no reply, for silence,
    // and for a reply without its line feed, even though the JSON in it is complete.
    const std::string lost = "quorva: " + std::string(launcher::lostReplyMessage) + "\n";
    struct Case {
        const char* label;
        std::string reply;
        ProcessRun expected;
    };
    // A result goes to standard output with a line feed added, but an empty one prints nothing,
    // not even the line feed. An error goes to standard error after "quorva: " and makes the exit
    // code 1.
    const Case cases[] = {
        {"result", "{\"result\":\"Timer started at 10:00\"}\n", {0, "Timer started at 10:00\n", ""}},
        {"empty_result", "{\"result\":\"\"}\n", {0, "", ""}},
        {"escaped_result", "{\"result\":\"Gr\\u00fc\\u00dfe \\\"Work\\\"\"}\n", {0, "Grüße \"Work\"\n", ""}},
        {"error",
         "{\"error\":\"The tag Work is archived\"}\n",
         {1, "", "quorva: The tag Work is archived\n"}},
        {"not_understood", "hello\n", {1, "", lost}},
        {"no_line_feed", "{\"result\":\"cut\"}", {1, "", lost}},
        {"no_answer", "", {1, "", lost}},
    };
    // Closing a listener leaves its socket file behind, and bind fails on a path that exists, so
    // each case removes the file first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(socketPath().c_str());
        const Listener listener(socketPath(), c.reply);
        const ProcessRun run = quorva({"timer", "start", "--tag", "Work", "--comment", "a \"quoted\" note"});
        EXPECT_EQ(run.exitCode, c.expected.exitCode);
        EXPECT_EQ(run.out, c.expected.out);
        EXPECT_EQ(run.err, c.expected.err);
        EXPECT_EQ(listener.connections(), 1) << "no Qt program asked again";
        // The kind is left at its default, startTimer, which is what "timer start" must send. The
        // quotes in the comment check that the argument reaches the socket escaped.
        launcher::CommandRequest request;
        request.tagName = "Work";
        request.comment = "a \"quoted\" note";
        EXPECT_EQ(listener.request(), request.encoded());
    }
}

// A listener that refuses the connection may close it before the request was all sent: its answer is
// still read, and without one the request never arrived whole, so nothing can have been done. A
// request far longer than the socket's buffers is still being sent when the listener closes.
TEST_F(Launcher, AConnectionRefusedBeforeTheRequestWasSentIsNoLostRequest) {
    // 8 << 20 is 8388608 characters, and the line feed comes last, so the listener closes long
    // before the request could be complete.
    const std::string longRequest = std::string(8 << 20, 'x') + "\n";
    struct Case {
        const char* label;
        std::string reply;
        launcher::IntentSocket::Exchange::Outcome outcome;
        std::string received;
    };
    // The reply is expected without its line feed, which the exchange takes off. With no reply the
    // outcome must be refused, not an answer that was lost.
    const Case cases[] = {
        {"refused with a reason", "{\"error\":\"busy\"}\n",
         launcher::IntentSocket::Exchange::Outcome::answered, "{\"error\":\"busy\"}"},
        {"refused without a word", "", launcher::IntentSocket::Exchange::Outcome::refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(socketPath().c_str());
        const Listener listener(socketPath(), c.reply, Listener::Mode::refuses);
        const launcher::IntentSocket::Exchange exchange =
            launcher::IntentSocket::exchange(socketPath(), longRequest);
        EXPECT_EQ(exchange.outcome, c.outcome);
        EXPECT_EQ(exchange.reply, c.received);
    }
}

TEST_F(Launcher, TextsAndUsageErrorsNeedNoListenerAndNoOtherProgram) {
    ::unlink(socketPath().c_str());
    // The listener is here only to count: without one, a needless attempt to connect would leave
    // no trace.
    const Listener listener(socketPath(), "{\"result\":\"\"}\n");
    EXPECT_EQ(quorva({"--version"}).out, "quorva " QUORVA_VERSION_TEXT "\n");
    const ProcessRun usage = quorva({"timer", "start", "--colour", "red"});
    // Wrong usage has its own exit code, apart from the 1 given for an error that the application
    // answers.
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "quorva: unknown option --colour\nTry 'quorva --help'.\n");
    EXPECT_EQ(listener.connections(), 0);
}

// A program linked to a Qt 6 library carries that library's file name in its own bytes, so
// searching the file is enough and nothing has to be started.
TEST(LauncherProgram, LoadsNoQtLibrary) {
    QFile program(QStringLiteral(QUORVA_LAUNCHER));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray bytes = program.readAll();
    EXPECT_FALSE(bytes.contains("libQt6")) << "the launcher must start without Qt";
}

} // namespace
} // namespace quorva
