// The real program driven from its keyboard while another process acts on the same data.
//
// The offscreen platform takes no input from outside the process, so the program runs on Qt's VNC
// platform instead: as headless as offscreen, but its keyboard is a socket.

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <signal.h>

#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/tracking/ServiceGraph.h"
#include "shared/tracking/StorageActor.h"
#include "support/SmallDisk.h"

namespace quorva {
namespace {

constexpr int waitMs = 60000;

// Just enough of RFB 3.3 to press keys. The program's VNC server answers from its event loop,
// which runs only once the main window is loaded and shown: a finished handshake means the
// window is there to take the keys.
class VncKeyboard {
public:
    bool connect(quint16 port) {
        for (int attempt = 0; attempt < waitMs / 100; ++attempt) {
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (m_socket.waitForConnected(1000))
                return handshake();
            m_socket.abort();
            QThread::msleep(100);
        }
        return false;
    }

    void press(quint32 keysym, bool down) {
        QByteArray event(8, '\0');
        event[0] = 4; // KeyEvent
        event[1] = down ? 1 : 0;
        qToBigEndian<quint32>(keysym, event.data() + 4);
        m_socket.write(event);
        m_socket.waitForBytesWritten(1000);
    }

    void type(const char* text) {
        for (const char* letter = text; *letter; ++letter) {
            press(quint32(*letter), true);
            press(quint32(*letter), false);
        }
    }

    void chord(quint32 modifier, quint32 key) {
        press(modifier, true);
        press(key, true);
        press(key, false);
        press(modifier, false);
    }

private:
    QByteArray read(qint64 size) {
        QByteArray bytes;
        while (bytes.size() < size) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(waitMs))
                return {};
            bytes += m_socket.read(size - bytes.size());
        }
        return bytes;
    }

    bool handshake() {
        if (!read(12).startsWith("RFB "))
            return false;
        m_socket.write("RFB 003.003\n");
        const QByteArray security = read(4);
        if (security.size() != 4 || qFromBigEndian<quint32>(security.constData()) != 1)
            return false;                    // only "no authentication" is spoken here
        m_socket.write(QByteArray(1, '\1')); // share the desktop
        const QByteArray init = read(24);
        if (init.size() != 24)
            return false;
        const quint32 nameLength = qFromBigEndian<quint32>(init.constData() + 20);
        return read(nameLength).size() == qint64(nameLength);
    }

    QTcpSocket m_socket;
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The environment of a program run on its own home and runtime folder, as a fresh user's.
QProcessEnvironment ownUserEnvironment(const QTemporaryDir& home, const QTemporaryDir& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("QUORVA_APP_SCREENSHOT_DIR"));
    return env;
}

constexpr quint32 keyControl = 0xffe3;
constexpr quint32 keyTab = 0xff09;

TEST(RealProgramKeyboard, CtrlNThenStopAllFromAnotherProcessLeavesOneFinishedRecordForToday) {
    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir data;
    const quint16 port = freePort();
    QProcessEnvironment env = ownUserEnvironment(home, runtime);

    QProcessEnvironment appEnv = env;
    appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1000x800:port=%1").arg(port));
    appEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcess app;
    app.setProcessEnvironment(appEnv);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(QUORVA_EXECUTABLE), {QStringLiteral("--test-storage=") + data.path()});
    ASSERT_TRUE(app.waitForStarted());
    const auto quitApp = qScopeGuard([&app] {
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished();
        }
    });

    VncKeyboard keyboard;
    ASSERT_TRUE(keyboard.connect(port)) << app.readAll().toStdString();
    keyboard.chord(keyControl, 'n');

    const ServiceGraph graph = ServiceGraph::forFolder(data.path());
    const auto records = [&graph] {
        graph.storage->invalidateCache().waitForFinished();
        return graph.storage->loadAllRecords().result();
    };
    for (int i = 0; i < waitMs / 100 && records().isEmpty(); ++i)
        QThread::msleep(100);
    const QList<TimeRecord> started = records();
    ASSERT_EQ(started.size(), 1) << app.readAll().toStdString();
    EXPECT_FALSE(started.first().endTime().has_value());

    QProcess stop;
    stop.setProcessEnvironment(env);
    stop.setProcessChannelMode(QProcess::MergedChannels);
    stop.start(QStringLiteral(QUORVA_EXECUTABLE), {QStringLiteral("timer"), QStringLiteral("stop-all")});
    ASSERT_TRUE(stop.waitForFinished(waitMs));
    EXPECT_EQ(stop.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(stop.readAll()).contains(QStringLiteral("Stopped 1 timer")));

    const QList<TimeRecord> finished = records();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().id(), started.first().id());
    EXPECT_TRUE(finished.first().endTime().has_value());
    EXPECT_EQ(finished.first().startTime().toLocalTime().date(), QDate::currentDate());
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAll().toStdString();
}

// A logout, a shutdown, a plain `kill` or Ctrl+C in a terminal ends the program as Quit does: the
// comment typed a moment before is written though its own save was still to come, and the program
// ends with success. A second signal while it quits does not cut its writes off.
TEST(RealProgramKeyboard, AQuitSignalWritesWhatWasJustTypedAndEndsWithSuccess) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir data;
        const quint16 port = freePort();
        QProcessEnvironment env = ownUserEnvironment(home, runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1000x800:port=%1").arg(port));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(QUORVA_EXECUTABLE), {QStringLiteral("--test-storage=") + data.path()});
        ASSERT_TRUE(app.waitForStarted());
        const auto endApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        });

        const ServiceGraph graph = ServiceGraph::forFolder(data.path());
        const auto records = [&graph] {
            graph.storage->invalidateCache().waitForFinished();
            return graph.storage->loadAllRecords().result();
        };
        const auto comments = [&] {
            QStringList shown;
            for (const TimeRecord& record : records())
                shown.append(record.comment().value_or(QString()));
            return shown;
        };
        const auto within = [](int ms, const std::function<bool()>& condition) {
            for (int i = 0; i < ms / 50 && !condition(); ++i)
                QThread::msleep(50);
            return condition();
        };
        const auto tagged = [&] {
            const QList<TimeRecord> shown = records();
            return shown.size() == 1 && shown.first().tagId().has_value();
        };

        // A timer started from the keyboard, its comment typed and saved as it is while typing.
        VncKeyboard keyboard;
        ASSERT_TRUE(keyboard.connect(port)) << app.readAll().toStdString();
        keyboard.chord(keyControl, 'n');
        ASSERT_TRUE(within(waitMs, [&] { return records().size() == 1; })) << app.readAll().toStdString();
        // The new timer's tag field takes the keys once the start has come back to the window, a
        // moment after its record is written; keys that come before it are lost. A tag's name and
        // Tab: the tag is written as the keys leave the field for the comment. Sent again when lost.
        for (int attempt = 0; attempt < 3 && !tagged(); ++attempt) {
            keyboard.type("t");
            keyboard.press(keyTab, true);
            keyboard.press(keyTab, false);
            within(10000, tagged);
        }
        ASSERT_TRUE(tagged()) << app.readAll().toStdString();
        keyboard.type("ab");
        ASSERT_TRUE(within(waitMs, [&] { return comments() == QStringList{QStringLiteral("ab")}; }))
            << app.readAll().toStdString();

        // More typed, and the signal comes before the comment's own save.
        keyboard.type("cd");
        const auto pid = pid_t(app.processId());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signalNumber), 0);
        QByteArray output;
        while (!output.contains("quitting") && app.waitForReadyRead(waitMs))
            output += app.readAll();
        // Once it has begun quitting, another.
        if (app.state() == QProcess::Running)
            ::kill(pid, SIGTERM);
        ASSERT_TRUE(app.state() == QProcess::NotRunning || app.waitForFinished(waitMs))
            << output.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(comments(), QStringList{QStringLiteral("abcd")});
    }
}

// The comments of every record in the folder's month files, read from the files alone: a store on
// the folder would itself take in what the program kept aside.
QStringList commentsInFiles(const QString& folder) {
    QStringList comments;
    QDirIterator files(folder + QStringLiteral("/records"), {QStringLiteral("*.automerge")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        SharedDocument document;
        try {
            document = AutomergeDocument::load(file.readAll());
        } catch (const std::exception&) {
            continue;
        }
        forEachIdentifiedMap(
            *document, [&](const std::string&, const QUuid& id, const automerge::ObjId& map) {
                comments.append(
                    AutomergeTimeRecord(document, map, id).asTimeRecord().comment().value_or(QString()));
            });
    }
    comments.sort();
    return comments;
}

constexpr quint32 keyReturn = 0xff0d;
constexpr quint32 keyEscape = 0xff1b;

// The program ends while its data folder's disk is full, by a signal or by Ctrl+Q: what was typed
// after the disk filled is not lost. Ctrl+Q asks first, Return and Escape keep the program open, and
// Return on the quitting answer (two Tabs away) quits; either way the program keeps the change in a folder of
// its own, says so, and its next start on the data folder, with room again, writes it there.
TEST(RealProgramKeyboard, AnEndOnAFullDiskKeepsWhatWasTypedForTheNextStart) {
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Ctrl+Q");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir root;
        test::SmallDisk disk(root.filePath(QStringLiteral("disk")));
        if (!disk.isMounted())
            GTEST_SKIP() << "a file system of its own needs the right to mount one";
        const QString data = root.filePath(QStringLiteral("disk/Quorva"));
        QProcessEnvironment env = ownUserEnvironment(home, runtime);
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // Tells when the quit has asked.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dev.quorva.app.app.info=true"));
        const auto startApp = [&](QProcess& app, quint16 port) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("vnc:size=1000x800:port=%1").arg(port));
            app.setProcessEnvironment(env);
            app.setProcessChannelMode(QProcess::MergedChannels);
            app.start(QStringLiteral(QUORVA_EXECUTABLE), {QStringLiteral("--test-storage=") + data});
            return app.waitForStarted();
        };
        const auto within = [](int ms, const std::function<bool()>& condition) {
            for (int i = 0; i < ms / 50 && !condition(); ++i)
                QThread::msleep(50);
            return condition();
        };
        const auto commentsAre = [&](const QStringList& expected) {
            return commentsInFiles(data) == expected;
        };

        QProcess app;
        const quint16 port = freePort();
        ASSERT_TRUE(startApp(app, port));
        auto endApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        });
        VncKeyboard keyboard;
        ASSERT_TRUE(keyboard.connect(port)) << app.readAll().toStdString();
        keyboard.chord(keyControl, 'n');
        ASSERT_TRUE(within(waitMs, [&] { return commentsAre({QString()}); })) << app.readAll().toStdString();
        // The comment field takes the keys once the start has come back to the window: sent again
        // when lost.
        for (int attempt = 0; attempt < 3 && !commentsAre({QStringLiteral("ab")}); ++attempt) {
            keyboard.press(keyTab, true);
            keyboard.press(keyTab, false);
            keyboard.type("ab");
            within(10000, [&] { return commentsAre({QStringLiteral("ab")}); });
        }
        ASSERT_TRUE(commentsAre({QStringLiteral("ab")})) << app.readAll().toStdString();

        disk.fill();
        keyboard.type("cd");
        // Its save a moment after the last key: refused, and kept.
        QThread::msleep(1500);
        EXPECT_TRUE(commentsAre({QStringLiteral("ab")}));

        if (bySignal) {
            ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
        } else {
            QByteArray output;
            const auto asked = [&] {
                keyboard.chord(keyControl, 'q');
                const qsizetype before = output.count("Quit asks first");
                while (output.count("Quit asks first") == before && app.waitForReadyRead(waitMs))
                    output += app.readAll();
                // The alert is drawn on the next frame.
                QThread::msleep(300);
                return output.count("Quit asks first") > before;
            };
            for (const quint32 key : {keyReturn, keyEscape}) {
                ASSERT_TRUE(asked()) << output.toStdString();
                keyboard.press(key, true);
                keyboard.press(key, false);
                EXPECT_FALSE(app.waitForFinished(1000)) << "Return and Escape keep Quorva open";
            }
            ASSERT_TRUE(asked()) << output.toStdString();
            for (int tab = 0; tab < 2; ++tab) {
                keyboard.press(keyTab, true);
                keyboard.press(keyTab, false);
            }
            keyboard.press(keyReturn, true);
            keyboard.press(keyReturn, false);
        }
        ASSERT_TRUE(app.waitForFinished(waitMs));
        const QString output = QString::fromLocal8Bit(app.readAll());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        const QString kept = KeptChangesFolder(data).path();
        EXPECT_TRUE(output.contains(QStringLiteral("kept in ") + kept)) << output.toStdString();
        EXPECT_FALSE(KeptChangesFolder(data).keptFiles().empty());

        // Started again with room on the disk: written where it belongs, and the kept copy goes.
        disk.makeRoom();
        QProcess again;
        const quint16 secondPort = freePort();
        ASSERT_TRUE(startApp(again, secondPort));
        const auto endAgain = qScopeGuard([&again] {
            if (again.state() != QProcess::NotRunning) {
                again.kill();
                again.waitForFinished();
            }
        });
        EXPECT_TRUE(within(waitMs, [&] { return commentsAre({QStringLiteral("abcd")}); }))
            << commentsInFiles(data).join(u',').toStdString() << again.readAll().toStdString();
        EXPECT_TRUE(within(waitMs, [&] { return !QFileInfo::exists(kept); }));
        ::kill(pid_t(again.processId()), SIGTERM);
        EXPECT_TRUE(again.waitForFinished(waitMs));
    }
}

} // namespace
} // namespace quorva
