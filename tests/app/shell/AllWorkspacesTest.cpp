// Windows on every workspace: the requests to the window manager, and (where Xvfb and openbox are
// installed) a real window manager's answer to them.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/shell/AllWorkspaces.h"

namespace quorva {
namespace {

TEST(AllWorkspaces, AsksForTheStickyStateAndEveryDesktopOrBackToTheCurrentOne) {
    const QList<AllWorkspaces::Message> on = AllWorkspaces::messages(true, 2);
    ASSERT_EQ(on.size(), 2);
    EXPECT_EQ(on[0].type, "_NET_WM_STATE");
    EXPECT_EQ(on[0].action, 1u) << "_NET_WM_STATE_ADD";
    EXPECT_EQ(on[0].atom, "_NET_WM_STATE_STICKY");
    EXPECT_EQ(on[1].type, "_NET_WM_DESKTOP");
    EXPECT_EQ(on[1].action, 0xFFFFFFFFu);

    const QList<AllWorkspaces::Message> off = AllWorkspaces::messages(false, 2);
    ASSERT_EQ(off.size(), 2);
    EXPECT_EQ(off[0].action, 0u) << "_NET_WM_STATE_REMOVE";
    EXPECT_EQ(off[0].atom, "_NET_WM_STATE_STICKY");
    EXPECT_EQ(off[1].action, 2u) << "stays on the workspace in view";
}

TEST(AllWorkspaces, DoesNothingWithoutX11) {
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        GTEST_SKIP() << "an X11 run";
    QWindow window;
    EXPECT_FALSE(AllWorkspaces::apply(&window, true));
}

// What xprop reads of the window's state and desktop.
QString windowProperties(QWindow& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE"),
                 QStringLiteral("_NET_WM_DESKTOP")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

bool waitForProperties(QWindow& window, const std::function<bool(const QString&)>& wanted, QString& last) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        last = windowProperties(window);
        if (wanted(last))
            return true;
    }
    return false;
}

// Run in a child process on the display that the test below starts.
TEST(AllWorkspacesOnX11, Child) {
    if (qEnvironmentVariableIsEmpty("QUORVA_ALL_WORKSPACES_CHILD"))
        GTEST_SKIP() << "run by AllWorkspacesOnX11.OpenboxPutsTheWindowOnEveryDesktop";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // openbox answers with the desktop number alone (all desktops), others list the sticky state too.
    const auto sticky = [](const QString& p) { return p.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295"); };
    const auto everywhere = sticky;
    QString last;

    // Before it is shown, as the mini window: the window manager takes it on sticky. The property
    // reads so from the start, written by the window itself; the window manager has taken the
    // window on, and so hears requests about it, once it has shown it. A request sent before that
    // is lost, and the window would stay on every workspace.
    QWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(200, 100);
    EXPECT_TRUE(AllWorkspaces::apply(&window, true));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000)) << "the window manager never showed the window";
    EXPECT_TRUE(waitForProperties(
        window, [&](const QString& p) { return sticky(p) && everywhere(p); }, last))
        << last.toStdString();

    // While shown, as a pinned main window being unpinned and pinned again.
    EXPECT_TRUE(AllWorkspaces::apply(&window, false));
    EXPECT_TRUE(waitForProperties(
        window, [&](const QString& p) { return !sticky(p) && !everywhere(p); }, last))
        << last.toStdString();
    EXPECT_TRUE(AllWorkspaces::apply(&window, true));
    EXPECT_TRUE(waitForProperties(
        window, [&](const QString& p) { return sticky(p) && everywhere(p); }, last))
        << last.toStdString();
}

TEST(AllWorkspacesOnX11, OpenboxPutsTheWindowOnEveryDesktop) {
    if (!qEnvironmentVariableIsEmpty("QUORVA_ALL_WORKSPACES_CHILD"))
        GTEST_SKIP();
    for (const char* tool : {"Xvfb", "openbox", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";

    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    QString display;
    QElapsedTimer timer;
    timer.start();
    while (display.isEmpty() && timer.elapsed() < 10000) {
        server.waitForReadyRead(200);
        display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
    }
    ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display number";
    const auto stopServer = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(5000);
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
    QProcess manager;
    manager.setProcessEnvironment(environment);
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(5000));
    const auto stopManager = qScopeGuard([&] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    // The window manager is up once it has named itself on the root window.
    bool managed = false;
    timer.restart();
    while (!managed && timer.elapsed() < 10000) {
        QProcess xprop;
        xprop.setProcessEnvironment(environment);
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(5000);
        managed = xprop.readAllStandardOutput().contains("window id");
        if (!managed)
            QThread::msleep(100);
    }
    ASSERT_TRUE(managed) << "openbox did not start";

    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUORVA_ALL_WORKSPACES_CHILD"), QStringLiteral("1"));
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    environment.remove(QStringLiteral("GTEST_BRIEF"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AllWorkspacesOnX11.Child")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

} // namespace
} // namespace quorva
