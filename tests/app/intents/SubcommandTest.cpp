#include "HostedStateSupport.h"

#include "app/intents/IntentCommandLine.h"
#include "app/intents/IntentCommandRunner.h"
#include "shared/utilities/UuidText.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace quorva {
namespace {

using namespace test;

// `quorva` run as its own process, with its settings, runtime folder and home inside the test's
// temporary folder and the data folder chosen in those settings.
class Subcommand : public HostedState {
protected:
    QString config = root.filePath(QStringLiteral("config"));
    QString runtime = root.filePath(QStringLiteral("run"));
    QString home = root.filePath(QStringLiteral("home"));

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override {
        HostedState::SetUp();
        for (const QString& path : {config, runtime, home})
            QDir().mkpath(path);
        QSettings settings(config + QStringLiteral("/Quorva/Quorva.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("storageLocationBookmark"), folder);
        settings.setValue(QStringLiteral("hasSelectedStorageLocation"), true);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), home);
        // No path file for command-line tools in the real home folder.
        env.insert(QStringLiteral("APP_SANDBOX_CONTAINER_ID"), QStringLiteral("tests"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    // Keeps this process's event loop turning, so that a host in it can answer.
    Run quorva(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(processEnvironment());
        process.start(QStringLiteral(QUORVA_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        EXPECT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
            << "quorva " << arguments.join(u' ').toStdString() << " did not end";
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    }

    // The settings suite the subcommands share with the application.
    QList<QUuid> processRecentTagIds() {
        const auto settings = std::make_shared<QSettings>(
            config + QStringLiteral("/group.dev.quorva.apps.conf"), QSettings::IniFormat);
        return RecentTagsStore(settings).load();
    }
};

const QRegularExpression startedText(QStringLiteral("^Timer started at (\\d\\d:\\d\\d)\\n$"));

TEST_F(Subcommand, StartWithATagReusesItIgnoringCaseOrCreatesItAndRemembersItFirst) {
    const Tag work = direct().createTag(QStringLiteral("Work"));

    const Run first = quorva({"timer", "start", "--tag", "work"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err, QString());
    const auto match = startedText.match(first.out);
    ASSERT_TRUE(match.hasMatch()) << first.out.toStdString();
    ASSERT_EQ(running().size(), 1);
    EXPECT_EQ(running().first().tagId(), work.id());
    EXPECT_EQ(match.captured(1), running().first().startTime().toUTC().toString(u"HH:mm"));
    EXPECT_EQ(tags().size(), 1);
    EXPECT_EQ(processRecentTagIds(), QList<QUuid>{work.id()});

    const Run second = quorva({"timer", "start", "--tag", "Fresh", "--comment", "a note"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_EQ(tags().size(), 2);
    const auto fresh = findByName(tags(), QStringLiteral("Fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(processRecentTagIds(), (QList<QUuid>{fresh->id(), work.id()}));
    const QList<TimeRecord> now = running();
    const auto withComment =
        std::find_if(now.cbegin(), now.cend(), [](const TimeRecord& r) { return r.comment(); });
    ASSERT_NE(withComment, now.cend());
    EXPECT_EQ(withComment->comment(), QStringLiteral("a note"));
    EXPECT_EQ(withComment->tagId(), fresh->id());
}

TEST_F(Subcommand, StopAllStopsEveryTimerAndSaysHowMany) {
    ASSERT_EQ(quorva({"timer", "start"}).exitCode, 0);
    ASSERT_EQ(quorva({"timer", "start", "--tag", ""}).exitCode, 0);
    EXPECT_TRUE(tags().isEmpty());

    const Run stopped = quorva({"timer", "stop-all"});
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(stopped.out, QStringLiteral("Stopped 2 timer(s)\n"));
    EXPECT_TRUE(running().isEmpty());
    EXPECT_EQ(all().size(), 2);

    const Run again = quorva({"timer", "stop-all"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QStringLiteral("No running timers\n"));
}

TEST_F(Subcommand, WidgetActionsWithoutTheApplicationSucceedAndDoNothing) {
    const TimeRecord timer = direct().startTimer(std::nullopt, std::nullopt);
    for (const QStringList& arguments :
         {QStringList{"widget", "start"},
          QStringList{"widget", "stop", "--timer-id", UuidText::format(timer.id())},
          QStringList{"widget", "stop-all"}}) {
        const Run run = quorva(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, IntentCommandRunner::noHostNotice + u'\n');
    }
    EXPECT_EQ(idsOf(all()), QList<QUuid>{timer.id()});
    EXPECT_TRUE(running().first().isRunning());
}

TEST_F(Subcommand, BadArgumentsPrintTheUsageAndExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{"frobnicate"}, QStringList{"timer"}, QStringList{"timer", "start", "--tag"},
          QStringList{"timer", "start", "--colour", "red"}, QStringList{"widget", "stop"},
          QStringList{"widget", "start", "--tag-id", "Work"}}) {
        const Run run = quorva(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("quorva: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: quorva [COMMAND]")));
    }
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(Subcommand, HelpListsTheSubcommands) {
    const Run run = quorva({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, IntentCommandLine::help());
    EXPECT_EQ(run.err, QString());
}

TEST_F(Subcommand, AFailureExitsWithOneAndTheReasonOnStandardError) {
    direct().createTag(QStringLiteral("Work"));
    {
        QFile tagsFile(QDir(folder).filePath(QStringLiteral("tags.automerge")));
        ASSERT_TRUE(tagsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tagsFile.write("not an automerge document");
    }
    const Run run = quorva({"timer", "start", "--tag", "Work"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QStringLiteral("tags.automerge"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(u'\n'));
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(Subcommand, WithTheApplicationRunningTheCommandsRunInsideIt) {
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    NotificationLog log(notifications);

    const Run started = quorva({"widget", "start"});
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.err, QString()) << "the application answered";
    ASSERT_TRUE(waitForRunning(1));

    const Run stopped = quorva({"timer", "stop-all"});
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(stopped.out, QStringLiteral("Stopped 1 timer(s)\n"));
    ASSERT_TRUE(waitForRunning(0));
    // Heard here, in the application's process.
    const QString id = NotificationLog::joined(idsOf(all()));
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("dataChanged"), "stopping:" + id, "stopped:" + id,
                                        QStringLiteral("dataChanged")}));
}

} // namespace
} // namespace quorva
